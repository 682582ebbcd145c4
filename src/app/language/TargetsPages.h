#pragma once
// The main window's pages whose controls and texts the language lines set.
// The main window registers them as it makes them; while none is
// registered (no main window) the lines for them reach nothing.
class TFrame_Bearbeiten;
class TFrame_Drucker;
class TFrame_Service;

namespace languagepages {

struct Pages {
  TFrame_Bearbeiten* editor = nullptr;
  TFrame_Drucker* printers = nullptr;
  TFrame_Service* service = nullptr;
};

void Register(const Pages& pages);
// Each page, null once it is gone.
TFrame_Bearbeiten* Editor();
TFrame_Drucker* Printers();
TFrame_Service* Service();

}  // namespace languagepages
