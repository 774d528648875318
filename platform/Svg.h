#pragma once
// SVG documents parsed and drawn by the toolkit's SVG renderer.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/GdiTypes.h"

namespace zrv::platform {

class TSvgDocument {
public:
    // Null when the bytes are not a renderable SVG document. References to
    // outside files are dropped: a document draws only what it carries.
    static std::unique_ptr<TSvgDocument> Create(const uint8_t* data, size_t size);
    ~TSvgDocument();
    TSvgDocument(const TSvgDocument&) = delete;
    TSvgDocument& operator=(const TSvgDocument&) = delete;

    // The root element's attribute as a number (its leading numeric part);
    // false when the attribute is absent or not a number.
    bool RootNumber(const char* name, float& value) const;
    // Draws the whole document into the rectangle (logical coordinates).
    void Draw(HDC dc, const RECT& r) const;

private:
    struct Impl;
    explicit TSvgDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Whether SVG documents can be drawn at all.
bool SvgSupported();

}
