#pragma once
// A network or serial printer as the status poll meets it printing: state 70
// with the service word, its switch on, command level 4 and a group file
// named "Sonntag".
#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "platform/Settings.h"

inline void makePrintingPrinter(printersim::PrinterSim& sim, printersim::SimPrinterState& state) {
  state.edit([](printersim::SimPrinterState::Values& v) {
    v.word = platform::Settings::instance().serviceWord().toLatin1();
    v.state = 70;
    v.enable = 1;
  });
  sim.setCliLevel(4);
  sim.setFile("BACKUP0\\GROUP.ZIP", "V06.00\r\na\r\nb\r\nSonntag\r\n");
}
