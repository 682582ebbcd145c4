#pragma once

namespace printers {

// The languages the session's boxes speak. The printer jobs' boxes read the
// one in use through the source the main window names, any thread.
enum class BoxLanguage { German, French, English };

}  // namespace printers
