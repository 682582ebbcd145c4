#pragma once
// The codes the windows post to the service engine, in its request word (the
// page polls) and in its job queue (the one-shot jobs). One list, so that the
// launcher table, the windows that post their own jobs and the engine cannot
// drift apart. The values are the long-standing ones; keep them.
#include <cstdint>

namespace service::job {

enum Code : std::int32_t {
  Idle = 1,  // the link is held, nothing is polled (start, console)

  // Polls of the service page's printer, main-unit, head-unit and print-head
  // pages; a one-shot job falls back to one of them when it ends.
  PollPrinterPage = 10,
  PollMainUnitPage = 20,
  PollHeadUnitPage = 30,
  PollPrintHeadPage = 35,

  WriteCommunication = 21,
  WriteTime = 40,
  WriteDate = 50,
  ResetCounters = 51,
  WriteInfeed = 60,
  WriteControlPanel = 70,
  WriteHorizontalDpi = 80,
  WriteMachine = 90,
  WriteStartup = 91,
  WriteAssignment = 92,
  BackupPrinter = 93,
  RestorePrinter = 94,
  WriteSpeed = 100,
  WriteInterface = 60001,
  WriteOperatorMenu = 70001,
  WriteNozzleSelection = 70002,
  WritePrograms = 70003,

  // Bases of the per-head jobs: the code is the base plus the head unit or
  // print head, 1..8 (ForHead).
  PollHeadUnit = 300,
  WriteHeadPosition = 500,
  WriteDirection = 600,
  WriteEggSensor = 700,
  NozzleTest = 3000,
  HeadCheck = 3010,
  CleanStage1 = 30000,
  CleanStage2 = 300000,
  CleanStage3 = 3000000,
};

constexpr std::int32_t ForHead(Code base, int head) { return base + head; }

// The head 1..8 of a code posted as ForHead(base, head); 0 for any other code.
constexpr int HeadOf(std::int32_t code, Code base) { return code > base && code <= base + 8 ? code - base : 0; }

}  // namespace service::job
