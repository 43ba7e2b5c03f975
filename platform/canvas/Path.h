#pragma once
// A shape made of figures (open or closed point lists), filled with the
// alternate (even-odd) rule. The canvas strokes or fills it; a path holds
// only points, so it can be kept between frames and drawn at any scale.
#include <cstddef>
#include <vector>

namespace platform::canvas {

class Path
{
public:
    struct Point
    {
        float x;
        float y;
    };
    struct Figure
    {
        std::vector<Point> points;
        bool closed = false;
    };

    // The next line starts a figure of its own instead of joining the last.
    void StartFigure() { m_open = false; }
    // A line joined to the current figure (its first point connects to the
    // figure's last point), or a new figure when none is open.
    void AddLine(float x1, float y1, float x2, float y2);
    // A connected line through `count` points (x, y pairs), joined like AddLine.
    void AddLines(const float* xy, size_t count);
    // A closed figure of its own through `count` points.
    void AddPolygon(const float* xy, size_t count);

    const std::vector<Figure>& Figures() const { return m_figures; }
    bool IsEmpty() const { return m_figures.empty(); }

private:
    Figure& OpenFigure();

    std::vector<Figure> m_figures;
    bool m_open = false;
};

} // namespace platform::canvas
