#pragma once
// A 500-page DOCX the benchmarks write once per run (removed at exit).
#include <string>

const std::string& Docx500PagesFile();
