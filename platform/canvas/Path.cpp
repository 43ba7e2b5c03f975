#include <platform/canvas/Path.h>

namespace platform::canvas {

Path::Figure& Path::OpenFigure()
{
    if (!m_open || m_figures.empty()) {
        m_figures.emplace_back();
        m_open = true;
    }
    return m_figures.back();
}

void Path::AddLine(float x1, float y1, float x2, float y2)
{
    Figure& figure = OpenFigure();
    figure.points.push_back({x1, y1});
    figure.points.push_back({x2, y2});
}

void Path::AddLines(const float* xy, size_t count)
{
    if (xy == nullptr || count == 0)
        return;
    Figure& figure = OpenFigure();
    for (size_t i = 0; i < count; ++i)
        figure.points.push_back({xy[2 * i], xy[2 * i + 1]});
}

void Path::AddPolygon(const float* xy, size_t count)
{
    if (xy == nullptr || count == 0)
        return;
    Figure figure;
    figure.closed = true;
    for (size_t i = 0; i < count; ++i)
        figure.points.push_back({xy[2 * i], xy[2 * i + 1]});
    m_figures.push_back(std::move(figure));
    m_open = false;
}

} // namespace platform::canvas
