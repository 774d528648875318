#pragma once
// Copies the program's stored options (and the current colour mode's
// scheme) into the option records that layout and painting read.

// Run after the options are loaded and again whenever they are applied.
void ApplyLayoutOptions();
