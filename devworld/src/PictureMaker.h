#pragma once

#include <QByteArray>
#include <QImage>

namespace MudWorld {

// Draws the content service's pictures: ink-wash landscapes for the story chapters and the
// announcement banners. Shapes and gradients only (no text), so no font or display is needed;
// the same number always gives the same picture.
class PictureMaker final
{
public:
    static constexpr int STORY_WIDTH = 540; // portrait, half the client's reference resolution
    static constexpr int STORY_HEIGHT = 960;
    static constexpr int BANNER_WIDTH = 960;
    static constexpr int BANNER_HEIGHT = 360;

    // Chapter 1 to 12 of the main quest: dawn in the first, moonlit night in the last.
    [[nodiscard]] static QImage StoryScene(int chapter);
    // A wide banner for announcement `index` (1 or more).
    [[nodiscard]] static QImage Banner(int index);
    [[nodiscard]] static QByteArray ToPng(const QImage &image);
};

} // namespace MudWorld
