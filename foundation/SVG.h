#pragma once
// SVG pictures of documents: the source bytes, drawn by the system's SVG
// renderer, with PNG renderings made and kept where a raster form is needed.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Graphics.h"

class TPNGImage;
namespace zrv::platform {
class TSvgDocument;
}

extern const char16_t* const SvgErrorText;       // could not be parsed
extern const char16_t* const SvgUnavailableText; // no SVG support

class TSVGImage : public TGraphic {
public:
    TSVGImage();
    ~TSVGImage() override;

    void AssignTo(TGraphic* dest) override;
    void Assign(TGraphic* source) override;
    void Draw(TCanvas* canvas, const RECT& rect) override;
    bool GetEmpty() override { return FBytes.empty(); }
    int GetHeight() override;
    int GetWidth() override;
    // Reads the rest of the stream; a failed read leaves the picture empty.
    void LoadFromStream(TStream* stream) override;
    // Writes nothing: writers take the PNG or compressed streams.
    void SaveToStream(TStream*) override {}

    void Clear();
    TPNGImage* GetPng();
    TPNGImage* GetPngAtSize(int width, int height);
    TMemoryStream* GetPngStream();
    // The source bytes as one zlib stream.
    TMemoryStream* GetCompressedStream();

    bool Parsed() const { return FParsed; }
    bool HasDocument() const { return FDocument != nullptr; }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
    void Parse();
    void FreeStreams();

    std::unique_ptr<TMemoryStream> FCompressedStream;
    std::unique_ptr<TMemoryStream> FPngStream;
    std::unique_ptr<TPNGImage> FPng;
    std::unique_ptr<TPNGImage> FPngAtSize;
    std::vector<uint8_t> FBytes;
    bool FParsed = false;
    std::unique_ptr<zrv::platform::TSvgDocument> FDocument;
    int FNaturalWidth = 0;
    int FNaturalHeight = 0;
};
