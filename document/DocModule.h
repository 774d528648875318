#pragma once
// The document module's places in the program's start-up and done tables.

// Start-up place 17: preset formats, pools and shared buffers, the style
// manager and the style list of new documents. Done place 9 frees them.
void RegisterDocumentRoutines();

// The default character format takes the registered "Times New Roman" and
// the painting variants "Arial" whenever a font manager starts; so does the
// default Normal style while it still names the former default font.
void InstallPresetFontHook();

// The shared bitmap holding the background under the typing animation; the
// module's start routine makes it, DocumentModuleEnd frees it.
class TServiceBitmap;
extern TServiceBitmap* TypingAnimationBitmap;
