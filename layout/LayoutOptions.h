#pragma once
// Copies the program's stored options (and the current colour mode's
// scheme) into the option records that layout and painting read.

// Run after the options are loaded and again whenever they are applied;
// takes the colours too.
void ApplyLayoutOptions();
// The current colour mode's colours alone, whenever the mode is applied.
void ApplyLayoutColors();
