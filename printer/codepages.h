#pragma once
// The character tables of codepages.cpp, by number, for the rows that
// name them.

namespace printset::vprinter {

// Code page n of ESC t as the printer's manual lists it; nullptr when it
// is not built in.
const char* CodePageName(int n);
// International character set n of ESC R; nullptr when it is not built in.
const char* InternationalSetName(int n);

}  // namespace printset::vprinter
