#pragma once
// Writers of enhanced and Windows metafiles, record by record as the formats
// lay them out, for the player's tests and benchmarks.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinGdi.h"

namespace zrv::test {

// ---- EMF writer: records as the format lays them out ----

class Emf {
public:
    // Frame in 0.01 mm of a reference device of 96 pixels per inch.
    Emf(int widthPx, int heightPx)
    {
        Rec(1, {0, 0, uint32_t(widthPx - 1), uint32_t(heightPx - 1),
                0, 0, uint32_t(widthPx * 2540 / 96), uint32_t(heightPx * 2540 / 96),
                0x464D4520, 0x10000, 0, 0, 16, 0, 0, 0, 960, 960, 254, 254});
    }
    Emf& Rec(uint32_t type, std::vector<uint32_t> body)
    {
        data.push_back(type);
        data.push_back(uint32_t(8 + body.size() * 4));
        data.insert(data.end(), body.begin(), body.end());
        return *this;
    }
    Emf& Brush(uint32_t ih, COLORREF c) { return Rec(39, {ih, BS_SOLID, c, 0}); }
    Emf& Pen(uint32_t ih, uint32_t style, uint32_t width, COLORREF c) { return Rec(38, {ih, style, width, 0, c}); }
    Emf& Select(uint32_t ih) { return Rec(37, {ih}); }
    Emf& Stock(uint32_t i) { return Rec(37, {0x80000000u | i}); }
    Emf& Rect(int l, int t, int r, int b) { return Rec(43, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)}); }
    Emf& Ellipse(int l, int t, int r, int b) { return Rec(42, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)}); }
    Emf& Polygon(std::vector<POINT> pts)
    {
        std::vector<uint32_t> body = {0, 0, 0, 0, uint32_t(pts.size())};
        for (auto p : pts) {
            body.push_back(uint32_t(p.x));
            body.push_back(uint32_t(p.y));
        }
        return Rec(3, body);
    }
    Emf& Font(uint32_t ih, int height, const std::u16string& face)
    {
        std::vector<uint32_t> body = {ih, uint32_t(height), 0, 0, 0, 400, 0, 0};
        std::u16string f = face;
        f.resize(32, u'\0');
        for (size_t i = 0; i < 32; i += 2)
            body.push_back(uint32_t(f[i]) | uint32_t(f[i + 1]) << 16);
        return Rec(82, body);
    }
    Emf& Text(int x, int y, const std::u16string& s, std::vector<int> dx = {}, uint32_t options = 0)
    {
        // bounds, graphics mode, scales, then EMRTEXT
        std::vector<uint32_t> body = {0, 0, 0, 0, 1, 0, 0};
        uint32_t head = 8 + 7 * 4 + 40;
        uint32_t strWords = uint32_t((s.size() + 1) / 2);
        uint32_t offString = head;
        uint32_t offDx = dx.empty() ? 0 : head + strWords * 4;
        body.insert(body.end(), {uint32_t(x), uint32_t(y), uint32_t(s.size()), offString, options, 0, 0, 0, 0, offDx});
        std::u16string t = s;
        if (t.size() % 2)
            t.push_back(0);
        for (size_t i = 0; i < t.size(); i += 2)
            body.push_back(uint32_t(t[i]) | uint32_t(t[i + 1]) << 16);
        for (int d : dx)
            body.push_back(uint32_t(d));
        return Rec(84, body);
    }
    std::vector<uint8_t> Bytes()
    {
        std::vector<uint32_t> all = data;
        all.push_back(14);
        all.push_back(20);
        all.insert(all.end(), {0, 16, 20});
        all[12] = uint32_t(all.size() * 4);
        std::vector<uint8_t> out;
        for (uint32_t w : all)
            for (int i = 0; i < 4; i++)
                out.push_back(uint8_t(w >> (8 * i)));
        return out;
    }
    std::vector<uint32_t> data;
};

// ---- WMF writer ----

class Wmf {
public:
    explicit Wmf(bool placeable, int16_t right = 1000, int16_t bottom = 1000, uint16_t inch = 1000)
        : FPlaceable(placeable), FRight(right), FBottom(bottom), FInch(inch)
    {
    }
    Wmf& Rec(uint16_t fn, std::vector<uint16_t> params)
    {
        uint32_t words = uint32_t(3 + params.size());
        body.push_back(uint16_t(words));
        body.push_back(uint16_t(words >> 16));
        body.push_back(fn);
        body.insert(body.end(), params.begin(), params.end());
        return *this;
    }
    Wmf& WindowOrg(int16_t x, int16_t y) { return Rec(0x020B, {uint16_t(y), uint16_t(x)}); }
    Wmf& WindowExt(int16_t x, int16_t y) { return Rec(0x020C, {uint16_t(y), uint16_t(x)}); }
    Wmf& Brush(COLORREF c) { return Rec(0x02FC, {BS_SOLID, uint16_t(c), uint16_t(c >> 16), 0}); }
    Wmf& NullPen() { return Rec(0x02FA, {PS_NULL, 0, 0, 0, 0}); }
    Wmf& Select(uint16_t i) { return Rec(0x012D, {i}); }
    Wmf& Delete(uint16_t i) { return Rec(0x01F0, {i}); }
    Wmf& Rect(int16_t l, int16_t t, int16_t r, int16_t b)
    {
        return Rec(0x041B, {uint16_t(b), uint16_t(r), uint16_t(t), uint16_t(l)});
    }
    Wmf& Font(int16_t height, const std::string& face)
    {
        std::vector<uint16_t> p = {uint16_t(height), 0, 0, 0, 400, 0, 0, 0, 0};
        std::string f = face;
        f.resize(32, '\0');
        for (size_t i = 0; i < 32; i += 2)
            p.push_back(uint16_t(uint8_t(f[i]) | uint8_t(f[i + 1]) << 8));
        return Rec(0x02FB, p);
    }
    Wmf& TextOut(int16_t x, int16_t y, const std::string& s)
    {
        std::vector<uint16_t> p = {uint16_t(s.size())};
        std::string t = s;
        if (t.size() % 2)
            t.push_back(0);
        for (size_t i = 0; i < t.size(); i += 2)
            p.push_back(uint16_t(uint8_t(t[i]) | uint8_t(t[i + 1]) << 8));
        p.push_back(uint16_t(y));
        p.push_back(uint16_t(x));
        return Rec(0x0521, p);
    }
    std::vector<uint8_t> Bytes()
    {
        std::vector<uint16_t> all;
        if (FPlaceable) {
            all = {0xCDD7, 0x9AC6, 0, 0, 0, uint16_t(FRight), uint16_t(FBottom), FInch, 0, 0, 0};
            uint16_t sum = 0;
            for (int i = 0; i < 10; i++)
                sum ^= all[size_t(i)];
            all[10] = sum;
        }
        std::vector<uint16_t> b = body;
        b.insert(b.end(), {3, 0, 0}); // EOF
        uint32_t total = uint32_t(9 + b.size());
        all.insert(all.end(), {1, 9, 0x300, uint16_t(total), uint16_t(total >> 16), 8, 0, 0, 0});
        all.insert(all.end(), b.begin(), b.end());
        std::vector<uint8_t> out;
        for (uint16_t w : all) {
            out.push_back(uint8_t(w));
            out.push_back(uint8_t(w >> 8));
        }
        return out;
    }
    std::vector<uint16_t> body;

private:
    bool FPlaceable;
    int16_t FRight, FBottom;
    uint16_t FInch;
};

}
