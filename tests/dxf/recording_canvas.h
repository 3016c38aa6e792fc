/*
 * The overrides first add a CanvasCall to the list and then pass the same arguments to the base
 * canvas, so a test can compare the calls with the pixels they left. Entries are made in record(),
 * which copies pen and font state at that moment; later pen changes leave earlier entries alone.
 * The list grows over repeated drawings until a test clears it.
 */
#pragma once
// A canvas that paints as usual and also records every drawing call with the
// pen or font it was made with.
#include "platform/canvas.h"

#include <QString>
#include <vector>

struct CanvasCall {
    enum Kind { Move, Line, Arc, Pixel, Text } kind;
    // Arc holds eight numbers, the box and then the start and end points; the other kinds hold one
    // x, y pair.
    std::vector<int> args;
    platform::TColor color = 0; // pen colour, pixel colour or font colour
    int penWidth = 1;
    platform::PenStyle penStyle = platform::PenStyle::Solid;
    platform::LogicalFont font;
    QString text;
};

class RecordingCanvas : public platform::Canvas {
public:
    using platform::Canvas::Canvas;

    std::vector<CanvasCall> calls;

    std::vector<CanvasCall> of(CanvasCall::Kind kind) const
    {
        std::vector<CanvasCall> found;
        for (const CanvasCall& call : calls)
            if (call.kind == kind)
                found.push_back(call);
        return found;
    }

    void MoveTo(int x, int y) override
    {
        record(CanvasCall::Move, {x, y}, penColor());
        platform::Canvas::MoveTo(x, y);
    }
    void LineTo(int x, int y) override
    {
        record(CanvasCall::Line, {x, y}, penColor());
        platform::Canvas::LineTo(x, y);
    }
    void Line(int x1, int y1, int x2, int y2) override
    {
        // Recorded as a Move and a Line, so the start point is found in the Move entry.
        MoveTo(x1, y1);
        LineTo(x2, y2);
    }
    void Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) override
    {
        record(CanvasCall::Arc, {l, t, r, b, x3, y3, x4, y4}, penColor());
        platform::Canvas::Arc(l, t, r, b, x3, y3, x4, y4);
    }
    void SetPixel(int x, int y, platform::TColor color) override
    {
        record(CanvasCall::Pixel, {x, y}, color);
        platform::Canvas::SetPixel(x, y, color);
    }
    void TextOut(int x, int y, const QString& text) override
    {
        record(CanvasCall::Text, {x, y}, fontColor(), text);
        platform::Canvas::TextOut(x, y, text);
    }

private:
    void record(CanvasCall::Kind kind, std::vector<int> args, platform::TColor color,
                const QString& text = {})
    {
        // The values must stay in the order of CanvasCall's members.
        calls.push_back({kind, std::move(args), color, penWidth(), penStyle(), font(), text});
    }
};
