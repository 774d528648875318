#pragma once
// Picture bullets between documents: a list level's bullet picture copied
// into another document, and a scratch document holding the caret
// paragraph's bullet picture as an inline picture.
#include <cstdint>

class TDoc;

// A copy of a picture bullet's shape (properties, picture, size and place)
// added to the document's shapes and marked as a picture bullet; 0 when the
// shape is gone.
int32_t CopyPictureBullet(int32_t shape, TDoc& doc);
// A document without a window whose one paragraph holds an inline copy of
// the bullet picture of the caret paragraph's list level; null when that
// level has no picture. The caller deletes it.
TDoc* NewBulletPictureScratch(TDoc& doc);
// Lists copied into a document take copies of their bullet pictures.
void InstallPictureBullets();
