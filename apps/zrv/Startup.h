#pragma once
// The program's one place that connects the layers: every library's
// installer, lowest layer first, then what the program itself answers, and
// the libraries' places in the start-up and done tables. main() calls it
// before RunProgram; the wiring test calls it to check what it fills.
void InstallProgram();
