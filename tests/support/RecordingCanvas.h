// A canvas for tests: keeps every drawing operation, with its coordinates in the
// units current at the time and in pixels, the pen it used, and the text printed.
#pragma once

#include "PlotCanvas.h"

#include <QString>
#include <vector>

// Holds the drawing operations made since the last Cls, in call order. Each record copies the pen
// and the pixel position at the moment of the call, so a later change of scale, pen or size leaves
// earlier records as they were.
class RecordingCanvas : public PictureCanvas {
public:
    enum class Op { Cls, Line, FillBox, PSet, Print };
    struct Record {
        Op op = Op::Cls;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;        // current units
        double px1 = 0, py1 = 0, px2 = 0, py2 = 0;    // pixels
        int32_t colour = 0;
        int width = 1;
        bool dotted = false;
        QString text;
    };

    // Labels 1 to 6 and the trigger line are marked present; slot 0 stays as the base class made
    // it.
    RecordingCanvas(int width, int height) : m_width(width), m_height(height)
    {
        for (int t = 1; t <= 6; ++t) {
            m_labels[t].present = true;
            m_labels[t].heightPx = LabelHeightPx;
        }
        m_triggerLine.present = true;
    }

    // Fixed text sizes make layouts independent of the installed fonts: "-100" is 4 x 6 = 24
    // pixels wide.
    static constexpr double CharWidthPx = 6;   // every character, blanks included
    static constexpr double LineHeightPx = 13;
    static constexpr double LabelHeightPx = 12;

    int InnerPixelWidth() const override { return m_width; }
    int InnerPixelHeight() const override { return m_height; }
    // Affects only later conversions to pixels; nothing is cleared or redrawn.
    void Resize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }

    void Cls() override
    {
        // Clearing before the push leaves the Cls itself as the first record.
        records.clear();
        records.push_back(Make(Op::Cls, 0, 0, 0, 0));
        CurrentX = CurrentY = 0;
    }
    void Line(double x1, double y1, double x2, double y2) override
    {
        records.push_back(Make(Op::Line, x1, y1, x2, y2));
        // The end point becomes the current point, where a following Print starts.
        CurrentX = x2;
        CurrentY = y2;
    }
    // Unlike Line and PSet, this leaves the current point alone.
    void FillBox(double x1, double y1, double x2, double y2) override
    {
        records.push_back(Make(Op::FillBox, x1, y1, x2, y2));
    }
    void PSet(double x, double y) override
    {
        records.push_back(Make(Op::PSet, x, y, x, y));
        CurrentX = x;
        CurrentY = y;
    }
    void Print(const QString &text) override
    {
        // Recorded before the current point moves, so the record holds where the text starts. Only
        // CurrentY advances, so successive prints stack at the same CurrentX.
        Record r = Make(Op::Print, CurrentX, CurrentY, CurrentX, CurrentY);
        r.text = text;
        records.push_back(r);
        CurrentY += TextHeight(text);
    }
    double TextPixelWidth(const QString &text) const override { return CharWidthPx * text.size(); }
    double TextPixelHeight(const QString &) const override { return LineHeightPx; }

    // The records of one kind, optionally only those drawn in one colour.
    std::vector<Record> Of(Op op) const
    {
        std::vector<Record> out;
        for (const Record &r : records)
            if (r.op == op)
                out.push_back(r);
        return out;
    }
    // Matches the colour value exactly and keeps drawing order; the result is a copy that outlives
    // the next Cls.
    std::vector<Record> Of(Op op, int32_t colour) const
    {
        std::vector<Record> out;
        for (const Record &r : records)
            if (r.op == op && r.colour == colour)
                out.push_back(r);
        return out;
    }

    std::vector<Record> records;

private:
    // Must run at the time of the call, since scale and pen are read from the canvas's current
    // state.
    Record Make(Op op, double x1, double y1, double x2, double y2) const
    {
        Record r;
        r.op = op;
        r.x1 = x1;
        r.y1 = y1;
        r.x2 = x2;
        r.y2 = y2;
        r.px1 = ToPixelX(x1);
        r.py1 = ToPixelY(y1);
        r.px2 = ToPixelX(x2);
        r.py2 = ToPixelY(y2);
        r.colour = ForeColor();
        r.width = DrawWidth();
        r.dotted = Dotted();
        return r;
    }

    int m_width, m_height;
};
