#include "app/main/ProcessEntry.h"

int main(int argc, char** argv) { return RunProcess(argc, argv); }
