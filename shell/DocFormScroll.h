#pragma once
// The document window's answers to the view: what painting removes and
// restores around a paint, what the caret and scrolling read from the
// program's options, and what the history asks of the window.

// Installs them; called once from the shell's start-up.
void InstallDocFormView();
