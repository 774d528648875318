#pragma once
// The main window's picture dialogs: "Open Picture" (inserting pictures,
// 3600 and 204500) and "Save Picture As" (the selected pictures, 3700),
// both with the picture preview and the picture folder history.
#include <string>
#include <vector>

class TDoc;

// The chosen picture files; folder, when given, is where the dialog starts.
bool RunOpenPictureDialog(std::vector<std::u16string>& files, const std::u16string& folder);
// One picture file, starting from the one given (the bullet picture, a web
// page's background, an e-book cover).
bool ChoosePictureFile(std::u16string& file, const std::u16string& folder);
// Saves the selected pictures: the first through the dialog, the others
// numbered after it into the same folder.
void SaveSelectedPictures(TDoc& doc);

// The numbering of saved pictures: the name pattern ("Picture%s%s", number
// then extension), the counter and its digit count.
struct TPictureNaming {
    std::u16string Pattern = u"Picture%s%s";
    int Counter = 0;
    int Digits = 1;
    // The next name: the counter moved on and padded, with the extension.
    std::u16string Next(const std::u16string& ext);
    // Learns from a name the user chose (without folder): trailing digits
    // continue its numbering; otherwise single picks go back to "Picture",
    // named series restart at 1.
    void Learn(const std::u16string& chosenName, bool asked, bool singlePicture);
};
TPictureNaming& PictureNaming();

void InstallPictureDialogs();
