#pragma once
// The running service engine as a window that posts its own jobs sees it.
// The service page owns the engine; the window gets this link when the
// service page's windows are wired.
class ServiceEngineLink {
 public:
  virtual ~ServiceEngineLink() = default;
  // True while an engine runs to take jobs and to report their end.
  virtual bool Running() const = 0;
  // Hands a job code to the running engine; false when none runs.
  virtual bool Post(int code) = 0;
};
