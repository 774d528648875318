#pragma once
// The main window's answers to other copies of the program: restore,
// minimise, the alive and minimised queries, and the documents they hand
// over, which open one per idle pass once start-up has ended.
void InstallMainMessages();
