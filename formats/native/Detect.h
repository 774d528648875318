#pragma once
// Format detection: one test per document format code, run in a fixed order.
#include <string>

#include "formats/native/DocIO.h"

class TDocLoader;

// The signature that starts an encrypted document.
extern const uint8_t EncryptedSignature[10];

// Codes 0, 2, 4, 1, 3, 5 in this order; 6 when no test passes. Never fails.
TDocFormat DetectFormat(TDocLoader& loader);
// The test of one code; true for codes outside 0 to 5.
bool CheckFormat(TDocFormat format, TDocLoader& loader);
bool IsWordDocumentFile(TDocLoader& loader);
bool OpenZipInput(TDocLoader& loader);
bool IsDocxPackage(TDocLoader& loader);
bool IsOdtPackage(TDocLoader& loader);
// What a file that no reader takes is, when it is a container or a document of
// another program ("an encrypted Office Open XML document"); empty when its
// content may be read as plain text. Call after the tests of DetectFormat.
std::string DescribeUnreadableFile(TDocLoader& loader);
