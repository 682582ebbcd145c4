#pragma once
// The open group as the element editor sees it: the print text it opened
// for editing, and where it writes the edited text back on OK. The main
// window hands it to the editor page when it makes the page.
#include <QString>

class EditedGroup {
 public:
  virtual ~EditedGroup() = default;
  // The print text shown as current, and the group's type (0..50).
  virtual int CurrentIndex() const = 0;
  virtual int GroupType() const = 0;
  virtual void SelectPrintText(int index) = 0;
  // Reads the current print text again from its file.
  virtual void ReloadCurrent(const QString& path) = 0;
  // Shows the group's slots again (its view as the group set it).
  virtual void ShowSlots() = 0;
  // The group has changes that are not saved yet.
  virtual void MarkUnsaved() = 0;
  // The group page gives way to the editor while it is open.
  virtual void ShowPage() = 0;
  virtual void HidePage() = 0;
};
