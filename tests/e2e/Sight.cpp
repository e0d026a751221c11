/*
 * Compares a frame with what it ought to show: pictures at a place, lines of text, patches of
 * colour and square pieces that join at their edges. Places and boxes come in as design pixels of
 * a 1024 x 768 screen and are taken through the fit to the frame's own pixels. Likeness is a mean
 * difference per colour channel, 0 for the same and 255 also for nothing to compare, and the
 * searches keep the lowest. FindAll narrows its candidates by block means before it compares
 * pixels, while TextUnlike draws the line itself and compares that. Between calls there remain the
 * loaded pictures, the refused names, the opened fonts and the last frame's table of sums.
 */
#include "tests/e2e/Sight.h"

#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace e2e {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The design fitted into a frame of that size, as the game fits it.
struct Fit {
    // Window pixels to one design pixel; the offsets are the bars left and above when the frame
    // has another shape than 4:3.
    double scale = 1;
    double offsetX = 0;
    double offsetY = 0;
};

// The smaller of the two ratios wins, so the whole design stays visible. A 1280 x 720 frame gives
// min(1.25, 0.9375) = 0.9375; the design is then 960 wide and offsetX is (1280 - 960) / 2 = 160,
// offsetY 0. The offsets are cut to whole pixels. An empty frame gives scale 0, so code that
// divides by the scale must turn such a frame away first.
Fit FitOf(const Image& frame)
{
    Fit fit;
    fit.scale = std::min(frame.width / 1024.0, frame.height / 768.0);
    fit.offsetX = int((frame.width - fit.scale * 1024.0) * 0.5);
    fit.offsetY = int((frame.height - fit.scale * 768.0) * 0.5);
    return fit;
}

// The picture's colour and alpha sampled between its texels as the
// renderer's linear filter samples it; false where any of the four texels
// is not opaque (the edge, where the ground shows through).
bool SampleSolid(const Picture& picture, double u, double v, double rgb[3])
{
    // Texel middles lie at halves: u = 2.5 becomes 2.0, which is texel 2 alone with no share of
    // texel 3.
    u -= 0.5;
    v -= 0.5;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    // Without all four neighbours there is no blend; the nearest texel stands for the sample, in
    // both directions even when only one of them is at the edge.
    if (x0 < 0 || y0 < 0 || x0 + 1 >= picture.width || y0 + 1 >= picture.height) {
        // On the picture's outermost texels the sample clamps to the edge.
        const int x = std::clamp(int(std::lround(u)), 0, picture.width - 1);
        const int y = std::clamp(int(std::lround(v)), 0, picture.height - 1);
        // After the shift by a half these bounds are the picture's own edges, 0 and its width or
        // height; beyond them there is nothing to compare.
        if (u < -0.5 || v < -0.5 || u > picture.width - 0.5 || v > picture.height - 0.5)
            return false;
        const uint8_t* p = picture.At(x, y);
        if (p[3] != 255)
            return false;
        for (int c = 0; c < 3; ++c)
            rgb[c] = p[c];
        return true;
    }
    const double fx = u - x0, fy = v - y0;
    const uint8_t* a = picture.At(x0, y0);
    const uint8_t* b = picture.At(x0 + 1, y0);
    const uint8_t* c = picture.At(x0, y0 + 1);
    const uint8_t* d = picture.At(x0 + 1, y0 + 1);
    // The bitwise and of the four alphas is 255 only when each of them is 255, so one test covers
    // them all.
    if ((a[3] & b[3] & c[3] & d[3]) != 255)
        return false;
    for (int k = 0; k < 3; ++k)
        rgb[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
    return true;
}

// The same with alpha, premultiplied, for pictures with soft edges (text).
void SampleAll(const Picture& picture, double u, double v, double rgba[4])
{
    u -= 0.5;
    v -= 0.5;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    for (int k = 0; k < 4; ++k)
        rgba[k] = 0;
    // The four shares add up to 1; with fx = 0.25 and fy = 0 they are 0.75, 0.25, 0 and 0.
    const double weights[4] = { (1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy };
    const int xs[4] = { x0, x0 + 1, x0, x0 + 1 }, ys[4] = { y0, y0, y0 + 1, y0 + 1 };
    for (int t = 0; t < 4; ++t) {
        const int x = std::clamp(xs[t], 0, picture.width - 1), y = std::clamp(ys[t], 0, picture.height - 1);
        // A texel outside the picture adds neither colour nor alpha, so the line fades out past
        // its edge instead of repeating its last texels.
        if (xs[t] < 0 || ys[t] < 0 || xs[t] >= picture.width || ys[t] >= picture.height)
            continue;
        const uint8_t* p = picture.At(x, y);
        const double alpha = p[3] / 255.0 * weights[t];
        for (int k = 0; k < 3; ++k)
            rgba[k] += p[k] * alpha;
        rgba[3] += alpha;
    }
}

// Where a placement lies on a frame: the window pixels it may cover and the
// way from a window pixel back to the picture's texels.
struct Mapping {
    Fit fit;
    double cosA = 1, sinA = 0;
    double hotU = 0, hotV = 0;
    double scale = 1;
    // Window pixels, right and bottom excluded, already cut to the frame; a placement wholly off
    // the frame leaves an empty range and the loops over it do nothing.
    int left = 0, top = 0, right = 0, bottom = 0;

    // Turns the picture's corners about the hot spot, moves them to the placement and takes the
    // upright rectangle round them. With y running down, a positive angle turns clockwise. The
    // rectangle is only an outer bound: for a turned picture it also holds pixels that Texel sends
    // outside the picture, and the samplers have to deal with those.
    Mapping(const Image& frame, const Picture& picture, const Placement& at) : fit(FitOf(frame))
    {
        const double a = at.angle * kPi / 180.0;
        cosA = std::cos(a);
        sinA = std::sin(a);
        // The renderer puts the hot spot on whole texels.
        hotU = double(int(at.hotX * picture.width));
        hotV = double(int(at.hotY * picture.height));
        // A scale of zero or less counts as 1, which also keeps Texel from dividing by zero.
        scale = at.scale > 0 ? at.scale : 1;
        // The corners, to the window.
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (const auto& corner : { std::array<double, 2> { 0, 0 }, { double(picture.width), 0 },
                 { 0, double(picture.height) }, { double(picture.width), double(picture.height) } }) {
            const double dx = (corner[0] - hotU) * scale, dy = (corner[1] - hotV) * scale;
            const double x = at.x + cosA * dx - sinA * dy, y = at.y + sinA * dx + cosA * dy;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        left = std::max(0, int(std::floor(minX * fit.scale + fit.offsetX)));
        top = std::max(0, int(std::floor(minY * fit.scale + fit.offsetY)));
        // Rounded outwards with a pixel to spare, so that a partly covered pixel at the far edge
        // is not lost.
        right = std::min(frame.width, int(std::ceil(maxX * fit.scale + fit.offsetX)) + 1);
        bottom = std::min(frame.height, int(std::ceil(maxY * fit.scale + fit.offsetY)) + 1);
        this->at = at;
    }

    // The texel coordinates that the middle of a window pixel shows.
    void Texel(int px, int py, double& u, double& v) const
    {
        const double x = (px + 0.5 - fit.offsetX) / fit.scale - at.x;
        const double y = (py + 0.5 - fit.offsetY) / fit.scale - at.y;
        u = (cosA * x + sinA * y) / scale + hotU;
        v = (-sinA * x + cosA * y) / scale + hotV;
    }

    // The constructor's parameter has the same name, hence the this-> there.
    Placement at;
};

} // namespace

namespace {

// Guards the refused names, their count and the map of loaded pictures in ShippedPicture.
std::mutex pictureMutex;
std::set<std::string> refusedFiles;
// Only ever counts up: a new RefusedPictures does not reset it, so a test compares the count
// before with the count after.
int refusedAsks = 0;

} // namespace

// Replaces the set of refused files rather than adding to it; while an inner object lives, only
// its own files are refused. The destructor puts the earlier set back, so nested objects have to
// end in the reverse order of their making.
RefusedPictures::RefusedPictures(std::set<std::string> files)
{
    std::lock_guard<std::mutex> lock(pictureMutex);
    previous_ = std::exchange(refusedFiles, std::move(files));
}

RefusedPictures::~RefusedPictures()
{
    std::lock_guard<std::mutex> lock(pictureMutex);
    refusedFiles = std::move(previous_);
}

int RefusedPictures::Asked()
{
    std::lock_guard<std::mutex> lock(pictureMutex);
    return refusedAsks;
}

// Loads a file at its first asking and keeps it for the rest of the run. The map holds pointers
// and nothing is erased, so a returned reference stays good while other pictures are loaded. The
// lock is held through the loading, so two threads never load the same file twice.
const Picture& ShippedPicture(const std::string& file)
{
    static std::map<std::string, std::unique_ptr<Picture>> pictures;
    static const Picture none;
    std::lock_guard<std::mutex> lock(pictureMutex);
    // Asked before the map is looked at, so a picture that was loaded earlier is refused too.
    if (refusedFiles.count(file)) {
        ++refusedAsks;
        return none;
    }
    std::unique_ptr<Picture>& held = pictures[file];
    if (held)
        return *held;
    // Stored before loading: a file that cannot be read stays in the map as an empty picture, is
    // not tried again, and Unlike gives 255 for it.
    held = std::make_unique<Picture>();
    const std::string path = std::string(TV_SOURCE_DIR) + "/" + file;
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    // The file's first bytes tell its format; its name is asked only when they do not.
    if (format == FIF_UNKNOWN)
        format = FreeImage_GetFIFFromFilename(path.c_str());
    FIBITMAP* loaded = format == FIF_UNKNOWN ? nullptr : FreeImage_Load(format, path.c_str(), 0);
    FIBITMAP* bitmap = loaded ? FreeImage_ConvertTo32Bits(loaded) : nullptr;
    if (bitmap) {
        held->width = int(FreeImage_GetWidth(bitmap));
        held->height = int(FreeImage_GetHeight(bitmap));
        held->rgba.resize(size_t(held->width) * size_t(held->height) * 4);
        for (int y = 0; y < held->height; ++y) {
            // FreeImage keeps the bottom row first, the Picture here the top one, so the rows are
            // read in reverse.
            const BYTE* row = FreeImage_GetScanLine(bitmap, held->height - 1 - y);
            for (int x = 0; x < held->width; ++x) {
                uint8_t* p = held->rgba.data() + (size_t(y) * size_t(held->width) + size_t(x)) * 4;
                // The FI_RGBA_ constants give each channel's place in FreeImage's pixel, which
                // differs between platforms; the copy is red, green, blue, alpha on all of them.
                p[0] = row[x * 4 + FI_RGBA_RED];
                p[1] = row[x * 4 + FI_RGBA_GREEN];
                p[2] = row[x * 4 + FI_RGBA_BLUE];
                p[3] = row[x * 4 + FI_RGBA_ALPHA];
            }
        }
    }
    if (bitmap)
        FreeImage_Unload(bitmap);
    // The conversion makes a new bitmap, so the loaded one has to be released as well.
    if (loaded)
        FreeImage_Unload(loaded);
    return *held;
}

// Same size and a mean difference below 1 per byte, alpha included. Two pixels are 8 bytes: a
// total difference of 7 gives 0.875 and passes, 8 gives 1.0 and does not. Two empty pictures are
// not alike.
bool Alike(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.Empty())
        return false;
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size()) < 1.0;
}

// The mean difference per channel over the pixels where the picture is solid; one pixel off by 10,
// 20 and 30 scores 20. Being a mean, it says nothing of how many pixels were compared: a picture
// mostly off the frame or outside the clip is judged by what remains of it.
double Unlike(const Image& frame, const Picture& picture, const Placement& at, int step, const Box* clip)
{
    if (frame.Empty() || picture.Empty())
        return 255;
    const Mapping map(frame, picture, at);
    int left = map.left, top = map.top, right = map.right, bottom = map.bottom;
    if (clip) {
        // The clip comes in design pixels and is rounded outwards, so a window pixel it only
        // partly covers is still compared.
        left = std::max(left, int(std::floor(clip->left * map.fit.scale + map.fit.offsetX)));
        top = std::max(top, int(std::floor(clip->top * map.fit.scale + map.fit.offsetY)));
        right = std::min(right, int(std::ceil(clip->right * map.fit.scale + map.fit.offsetX)));
        bottom = std::min(bottom, int(std::ceil(clip->bottom * map.fit.scale + map.fit.offsetY)));
    }
    // A step of zero or less would never end the loops below.
    step = std::max(1, step);
    double sum = 0;
    long count = 0;
    for (int py = top; py < bottom; py += step)
        for (int px = left; px < right; px += step) {
            double u = 0, v = 0, rgb[3];
            map.Texel(px, py, u, v);
            // Soft or see-through places show the unknown ground, so they count neither for nor
            // against.
            if (!SampleSolid(picture, u, v, rgb))
                continue;
            const uint8_t* p = frame.rgba.data() + (size_t(py) * size_t(frame.width) + size_t(px)) * 4;
            sum += std::abs(p[0] - rgb[0]) + std::abs(p[1] - rgb[1]) + std::abs(p[2] - rgb[2]);
            ++count;
        }
    return count == 0 ? 255 : sum / (3.0 * double(count));
}

Found BestPlacement(const Image& frame, const Picture& picture, const std::vector<Placement>& candidates, int step,
    const Box* clip)
{
    Found best;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const double unlike = Unlike(frame, picture, candidates[i], step, clip);
        // An index below zero means that nothing is taken yet, so the first candidate is kept even
        // at 255. After that only a strictly lower score replaces it: the earlier of two equals
        // stays.
        if (best.index < 0 || unlike < best.unlike)
            best = { candidates[i], unlike, int(i) };
    }
    return best;
}

Found BestPicture(const Image& frame, const std::vector<const Picture*>& pictures, const Placement& at, int step,
    const Box* clip)
{
    Found best;
    best.at = at;
    for (size_t i = 0; i < pictures.size(); ++i) {
        // A null picture scores 255 instead of being left out, so the index still counts in the
        // caller's list.
        const double unlike = pictures[i] ? Unlike(frame, *pictures[i], at, step, clip) : 255.0;
        if (best.index < 0 || unlike < best.unlike) {
            best.unlike = unlike;
            best.index = int(i);
        }
    }
    return best;
}

namespace {

// Sums of a frame's colours over rectangles in constant time.
struct Integral {
    int width = 0, height = 0;
    // Entry (x, y) holds the sums of all pixels left of x and above y. The extra row and column of
    // zeros let rectangles at the frame's top and left edge go without a special case.
    std::vector<int64_t> sums; // (width + 1) x (height + 1) x 3

    // The sums of this frame, in the table of the one before when it was as
    // big: a table is megabytes, and a fresh one would be zeroed and faulted
    // in for every frame looked at.
    void Take(const Image& frame)
    {
        width = frame.width;
        height = frame.height;
        // The old numbers stay in place when the size is the same; row 0 and column 0 are
        // therefore zeroed by hand, and the loops write the rest.
        sums.resize(size_t(width + 1) * size_t(height + 1) * 3);
        std::fill_n(sums.begin(), size_t(width + 1) * 3, 0);
        for (int y = 0; y < height; ++y) {
            std::fill_n(At(0, y + 1), 3, 0);
            int64_t row[3] = {};
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = frame.rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
                for (int c = 0; c < 3; ++c) {
                    row[c] += p[c];
                    // The entry above holds the earlier rows; adding this row's sum so far
                    // completes the rectangle.
                    At(x + 1, y + 1)[c] = At(x + 1, y)[c] + row[c];
                }
            }
        }
    }
    int64_t* At(int x, int y) { return sums.data() + (size_t(y) * size_t(width + 1) + size_t(x)) * 3; }
    // The mean colour of [left, right) x [top, bottom), clamped to the frame;
    // false when nothing of it is on the frame.
    bool Mean(int left, int top, int right, int bottom, double out[3])
    {
        left = std::clamp(left, 0, width);
        right = std::clamp(right, 0, width);
        top = std::clamp(top, 0, height);
        bottom = std::clamp(bottom, 0, height);
        if (right <= left || bottom <= top)
            return false;
        // Whole rectangle, less the part to the left, less the part above, plus the corner taken
        // away twice. For the last pixel of a 2 x 2 frame with values 1, 2 and 3, 4 that is 10 - 4
        // - 3 + 1 = 4. The area is that of the part on the frame, so a rectangle half off it still
        // gives a true mean.
        const double area = double(right - left) * double(bottom - top);
        for (int c = 0; c < 3; ++c)
            out[c] = double(At(right, bottom)[c] - At(left, bottom)[c] - At(right, top)[c] + At(left, top)[c]) / area;
        return true;
    }
};

// A picture seen coarsely: the mean colours of a grid of blocks, each
// block's place from the picture's middle (design pixels), for the blocks
// that are solid throughout.
struct Blocks {
    struct Block {
        double dx, dy, colour[3];
    };
    std::vector<Block> blocks;
    // The shorter side of a block, from which FindAll takes its grid and the size of the squares
    // it reads.
    double size = 0; // design pixels
};

// Cuts the picture into about count x count blocks and turns their middles by the angle. A width
// of 52 with count 5 gives blocks 10 wide and leaves the last 2 columns out; a picture narrower
// than count gets blocks of one texel. The colours stay unturned: only the places where they are
// looked for change.
Blocks BlocksOf(const Picture& picture, double angle, int count)
{
    Blocks out;
    const int bw = std::max(1, picture.width / count), bh = std::max(1, picture.height / count);
    out.size = std::min(bw, bh);
    const double a = angle * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    for (int by = 0; by + bh <= picture.height; by += bh)
        for (int bx = 0; bx + bw <= picture.width; bx += bw) {
            double sum[3] = {};
            bool solid = true;
            for (int y = by; y < by + bh && solid; ++y)
                for (int x = bx; x < bx + bw; ++x) {
                    const uint8_t* p = picture.At(x, y);
                    if (p[3] != 255) {
                        // The break leaves this row only; the flag in the outer loop's condition
                        // ends the block.
                        solid = false;
                        break;
                    }
                    for (int k = 0; k < 3; ++k)
                        sum[k] += p[k];
                }
            if (!solid)
                continue;
            Blocks::Block block;
            // Measured from the half cut to a whole texel, as Mapping does with a hot spot of 0.5;
            // otherwise odd sizes would lie half a pixel off in the coarse pass.
            const double x = bx + bw / 2.0 - double(int(0.5 * picture.width));
            const double y = by + bh / 2.0 - double(int(0.5 * picture.height));
            block.dx = c * x - s * y;
            block.dy = s * x + c * y;
            for (int k = 0; k < 3; ++k)
                block.colour[k] = sum[k] / double(bw * bh);
            out.blocks.push_back(block);
        }
    return out;
}

} // namespace

// Gives the finds with the most alike first, each with the index of its angle. The box bounds the
// places where the search starts; the way down the slope may end a little outside it. A picture
// without a single solid block is never found, since the coarse pass has nothing to go by.
std::vector<Found> FindAll(const Image& frame, const Picture& picture, const Box& box, double threshold, int apart,
    const std::vector<double>& angles)
{
    std::vector<Found> found;
    if (frame.Empty() || picture.Empty())
        return found;
    // Coarse: the picture's blocks against the frame's mean colours over
    // the same blocks, on a grid of half a block; then the most alike
    // candidates, one by one, down the slope to the pixel, compared pixel
    // by pixel.
    // One table of sums per frame (a look reads many pictures off one
    // frame). The next look's frame comes in the same buffer, so the frame
    // is told by a hash of every byte, not by its buffer nor a sample of
    // it: a piece that moved changes bytes a sample may miss.
    static std::unique_ptr<Integral> cached;
    static uint64_t cachedSum = 0;
    // The size is mixed in first, so two frames with the same bytes but another width and height
    // do not pass for one.
    uint64_t sum = 1469598103934665603ull ^ (uint64_t(frame.width) << 32) ^ uint64_t(frame.height);
    const size_t words = frame.rgba.size() / 8;
    for (size_t i = 0; i < words; ++i) {
        uint64_t word;
        // Copied rather than read through a cast pointer, which would break the aliasing rules;
        // eight bytes at a time keep the hash quick on a big frame.
        std::memcpy(&word, frame.rgba.data() + i * 8, 8);
        sum = (sum ^ word) * 1099511628211ull;
    }
    // Pixels are 4 bytes, so an odd number of them leaves a last half word.
    for (size_t i = words * 8; i < frame.rgba.size(); ++i)
        sum = (sum ^ frame.rgba[i]) * 1099511628211ull;
    if (!cached || cachedSum != sum) {
        if (!cached)
            cached = std::make_unique<Integral>();
        cached->Take(frame);
        cachedSum = sum;
    }
    Integral& integral = *cached;
    const Fit fit = FitOf(frame);
    struct Cell {
        double x, y;
        int angle;
        double unlike;
    };
    std::vector<Cell> cells;
    for (size_t a = 0; a < angles.size(); ++a) {
        const Blocks blocks = BlocksOf(picture, angles[a], 5);
        if (blocks.blocks.empty())
            continue;
        // Only the inner 80 percent of a block is read, which leaves room for a start that is a
        // little off and for the corners of a turned block. A 50 x 50 picture has blocks of 10:
        // squares of 8 are read, at starts 6 apart.
        const double half = blocks.size / 2.0 * 0.8;
        const int grid = std::max(2, int(blocks.size * 0.6));
        for (int y = box.top; y < box.bottom; y += grid)
            for (int x = box.left; x < box.right; x += grid) {
                double sum = 0;
                int count = 0;
                for (const auto& block : blocks.blocks) {
                    double mean[3];
                    const double bx = (x + block.dx) * fit.scale + fit.offsetX, by = (y + block.dy) * fit.scale + fit.offsetY;
                    const double r = half * fit.scale;
                    // The square is upright even for a turned picture, as the table can sum no
                    // other; blocks off the frame are left out.
                    if (!integral.Mean(int(bx - r), int(by - r), int(bx + r), int(by + r), mean))
                        continue;
                    for (int k = 0; k < 3; ++k)
                        sum += std::abs(mean[k] - block.colour[k]);
                    ++count;
                }
                // At least half the blocks must lie on the frame, or a few lucky ones at its edge
                // would win: of 25 it takes 13. As there is at least one block, a count of 0 fails
                // here and is never divided by.
                if (count * 2 >= int(blocks.blocks.size()))
                    cells.push_back({ double(x), double(y), int(a), sum / (3.0 * count) });
            }
    }
    // All angles are sorted together, so the best start comes first whichever way it is turned.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.unlike < b.unlike; });
    // Failures in a row, not in all: a find sets this back to 0, and starts skipped for lying near
    // a find do not count. The starts are sorted, so after six failures the rest are hardly worth
    // the pixel work.
    int misses = 0;
    for (const Cell& cell : cells) {
        if (misses >= 6)
            break;
        bool near = false;
        // Near means closer than apart in both directions, whatever the angle, so one place yields
        // one find.
        for (const Found& f : found)
            near = near || (std::abs(f.at.x - cell.x) < apart && std::abs(f.at.y - cell.y) < apart);
        if (near)
            continue;
        // Down the slope to the best pixel.
        Placement at;
        at.x = cell.x;
        at.y = cell.y;
        at.angle = angles[size_t(cell.angle)];
        double best = Unlike(frame, picture, at, 3);
        // Steps of 4, then 2, then 1 pixel: the long ones cross small bumps, the short ones
        // settle. Each move must lower the score strictly, so the walk cannot go round in circles.
        for (int reach = 4; reach >= 1; reach /= 2) {
            bool moved = true;
            while (moved) {
                moved = false;
                for (const auto& d : { std::array<int, 2> { reach, 0 }, { -reach, 0 }, { 0, reach }, { 0, -reach } }) {
                    Placement next = at;
                    next.x += d[0];
                    next.y += d[1];
                    const double unlike = Unlike(frame, picture, next, 3);
                    if (unlike < best) {
                        best = unlike;
                        at = next;
                        moved = true;
                    }
                }
            }
        }
        // The walk looked at every third pixel only; the threshold is held against the full
        // comparison.
        best = Unlike(frame, picture, at, 1);
        if (best > threshold) {
            ++misses;
            continue;
        }
        misses = 0;
        // Checked again after the walk, because two starts far enough apart may slide down to the
        // same piece.
        bool taken = false;
        for (const Found& f : found)
            taken = taken || (std::abs(f.at.x - at.x) < apart && std::abs(f.at.y - at.y) < apart);
        if (!taken)
            found.push_back({ at, best, cell.angle });
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.unlike < b.unlike; });
    // With this variable set, the finds are listed on stderr; a search that found nothing prints
    // nothing.
    if (std::getenv("TV_SIGHT_DEBUG"))
        for (const Found& f : found)
            std::fprintf(stderr, "FindAll cells %zu found %.0f,%.0f a%.0f u%.2f\n", cells.size(), f.at.x, f.at.y, f.at.angle, f.unlike);
    return found;
}

// The point where the hot spot lies, which is the picture's middle only if the hot spot is there.
Point Middle(const Placement& at) { return { int(std::lround(at.x)), int(std::lround(at.y)) }; }

// The box's edges are cut to whole window pixels, with right and bottom excluded, so boxes that
// touch share no pixel. If none of the box is on the frame the answer is -1 three times, which no
// real colour can be.
std::array<int, 3> MeanColour(const Image& frame, const Box& box)
{
    const Fit fit = FitOf(frame);
    const int left = std::max(0, int(box.left * fit.scale + fit.offsetX));
    const int right = std::min(frame.width, int(box.right * fit.scale + fit.offsetX));
    const int top = std::max(0, int(box.top * fit.scale + fit.offsetY));
    const int bottom = std::min(frame.height, int(box.bottom * fit.scale + fit.offsetY));
    long sum[3] = {};
    long count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint8_t* p = frame.rgba.data() + (size_t(y) * size_t(frame.width) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++count;
        }
    if (count == 0)
        return { -1, -1, -1 };
    return { int(sum[0] / count), int(sum[1] / count), int(sum[2] / count) };
}

std::array<int, 3> MeanColour(const Picture& picture)
{
    // Its most opaque pixels (the solid ones, or the core of a soft picture).
    int most = 0;
    for (size_t i = 3; i < picture.rgba.size(); i += 4)
        most = std::max<int>(most, picture.rgba[i]);
    long sum[3] = {};
    long count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.At(x, y);
            // Within 8 of the highest alpha: a soft picture that reaches 200 is averaged over its
            // pixels from 192 up. A wholly transparent one has no colour and gives -1 three times.
            if (most == 0 || p[3] < most - 8)
                continue;
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++count;
        }
    if (count == 0)
        return { -1, -1, -1 };
    return { int(sum[0] / count), int(sum[1] / count), int(sum[2] / count) };
}

// The largest difference in one channel, not their sum: (10, 20, 30) and (12, 15, 30) are 5 apart.
// A tolerance therefore holds for each channel by itself.
int ColourDistance(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    return std::max({ std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2]) });
}

// Counts window pixels, so the number grows with the frame: the same patch counts about four times
// as many at 2048 x 1536 as at 1024 x 768. A limit on it has to allow for the scale.
int CountColour(const Image& frame, const Box& box, const std::array<int, 3>& colour, int tolerance)
{
    const Fit fit = FitOf(frame);
    const int left = std::max(0, int(box.left * fit.scale + fit.offsetX));
    const int right = std::min(frame.width, int(box.right * fit.scale + fit.offsetX));
    const int top = std::max(0, int(box.top * fit.scale + fit.offsetY));
    const int bottom = std::min(frame.height, int(box.bottom * fit.scale + fit.offsetY));
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint8_t* p = frame.rgba.data() + (size_t(y) * size_t(frame.width) + size_t(x)) * 4;
            if (ColourDistance({ p[0], p[1], p[2] }, colour) <= tolerance)
                ++count;
        }
    return count;
}

// Gathers pixels of the wanted colours into patches and gives each patch's middle in design
// pixels, with the index of its colour and its size in samples. A reach of zero or less searches
// the whole box, otherwise only a circle about its middle.
std::vector<Spot2> ColourSpots(const Image& frame, const Box& box, const std::vector<std::array<int, 3>>& colours,
    int tolerance, int least, double reach)
{
    std::vector<Spot2> spots;
    if (frame.Empty())
        return spots;
    const Fit fit = FitOf(frame);
    const int left = std::max(0, int(box.left * fit.scale + fit.offsetX));
    const int right = std::min(frame.width, int(box.right * fit.scale + fit.offsetX));
    const int top = std::max(0, int(box.top * fit.scale + fit.offsetY));
    const int bottom = std::min(frame.height, int(box.bottom * fit.scale + fit.offsetY));
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0, r = reach * fit.scale;
    // A patch as it grows: the sums of its pixels' places, so that sum / count is its middle so
    // far.
    struct Sum {
        int colour;
        double sx = 0, sy = 0;
        int count = 0;
    };
    std::vector<Sum> sums;
    const double join = 20 * fit.scale;
    // Every second pixel each way, so a patch counts about a quarter of its area: 10 x 10 window
    // pixels give 25. The least size is held against that number.
    for (int y = top; y < bottom; y += 2)
        for (int x = left; x < right; x += 2) {
            if (r > 0 && (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r)
                continue;
            const uint8_t* p = frame.rgba.data() + (size_t(y) * size_t(frame.width) + size_t(x)) * 4;
            for (size_t k = 0; k < colours.size(); ++k) {
                if (ColourDistance({ p[0], p[1], p[2] }, colours[k]) > tolerance)
                    continue;
                Sum* sum = nullptr;
                // A pixel joins a patch of its colour when it is within 20 design pixels of the
                // patch's middle so far. A new patch is given its first pixel at once, so no count
                // here is 0.
                for (Sum& s : sums)
                    if (s.colour == int(k) && std::abs(s.sx / s.count - x) < join && std::abs(s.sy / s.count - y) < join)
                        sum = &s;
                if (!sum) {
                    sums.push_back({ int(k) });
                    // Taken after the push, which may have moved the whole list.
                    sum = &sums.back();
                }
                sum->sx += x;
                sum->sy += y;
                ++sum->count;
                // A pixel belongs to the first colour that fits, so the order of the colours
                // decides where their tolerances overlap.
                break;
            }
        }
    for (const Sum& sum : sums)
        if (sum.count >= least)
            spots.push_back({ (sum.sx / sum.count + 0.5 - fit.offsetX) / fit.scale,
                (sum.sy / sum.count + 0.5 - fit.offsetY) / fit.scale, sum.colour, sum.count });
    return spots;
}

namespace {

// A line of text drawn with FreeType as the game's font code draws it
// (pixel size, default hinting, whole-pixel advances, a space as wide as an
// "a", no kerning between the glyphs), in the colour over its shadow (black,
// shifted and at that alpha); the pen starts at x 0 on the baseline
// `ascent` pixels down.
Picture TextPicture(const std::string& text, const std::string& font, int size, const std::array<int, 3>& colour,
    const TextShadow& shadow)
{
    static FT_Library library = nullptr;
    static std::map<std::string, FT_Face> faces;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    Picture picture;
    if (!library && FT_Init_FreeType(&library) != 0)
        return picture;
    FT_Face& face = faces[font];
    if (!face) {
        const std::string path = std::string(TV_SOURCE_DIR) + "/resources/" + font;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
            // Left null, so the next call tries the font again.
            face = nullptr;
            return picture;
        }
    }
    // Set on every call, as the font is shared by all sizes asked of it.
    if (FT_Set_Pixel_Sizes(face, FT_UInt(size), FT_UInt(size)) != 0)
        return picture;
    // FreeType measures in 64ths of a pixel, here and in the advances below, hence the divisions.
    const int ascent = int(FT_MulFix(face->ascender, face->size->metrics.y_scale) / 64);
    const int height = int((face->size->metrics.ascender - face->size->metrics.descender) / 64) + 2;
    int space = size / 2;
    if (FT_Load_Char(face, 'a', FT_LOAD_DEFAULT) == 0)
        space = int(face->glyph->advance.x / 64);
    // Code points of UTF-8.
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        int extra = 0;
        // The first byte tells how many follow and gives the top bits, each following byte adds
        // six more. C3 A9 gives 3, then 3 * 64 + 29 hex = E9 hex. A character cut off by the end
        // of the text keeps the bits read so far.
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        points.push_back(cp);
    }
    struct Glyph {
        int x, y, width, rows;
        std::vector<uint8_t> coverage;
    };
    std::vector<Glyph> glyphs;
    int pen = 0;
    for (uint32_t cp : points) {
        if (cp == ' ') {
            pen += space;
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        // A character the font lacks is left out and does not move the pen.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0
            || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        // The bitmap's top is counted upwards from the baseline, the rows downwards, hence the
        // subtraction.
        Glyph glyph { pen + slot->bitmap_left, ascent - slot->bitmap_top, int(slot->bitmap.width), int(slot->bitmap.rows), {} };
        // Copied out because the next glyph overwrites the font's one slot; rows lie pitch bytes
        // apart, which may be more than the width.
        for (int r = 0; r < glyph.rows; ++r)
            for (int c = 0; c < glyph.width; ++c)
                glyph.coverage.push_back(slot->bitmap.buffer[r * slot->bitmap.pitch + c]);
        glyphs.push_back(std::move(glyph));
        pen += int(slot->advance.x / 64);
    }
    // Only a shadow to the right or downwards makes the picture larger; one to the left or upwards
    // loses what falls outside.
    const int dx = std::max(0, shadow.dx), dy = std::max(0, shadow.dy);
    picture.width = std::max(1, pen + dx);
    picture.height = height + dy;
    // The text's and the shadow's coverage, then the text over its shadow.
    std::vector<float> ink(size_t(picture.width) * size_t(picture.height), 0.0f);
    std::vector<float> shade(ink.size(), 0.0f);
    for (const Glyph& glyph : glyphs)
        for (int r = 0; r < glyph.rows; ++r)
            for (int c = 0; c < glyph.width; ++c) {
                const float a = glyph.coverage[size_t(r * glyph.width + c)] / 255.0f;
                // Layer 0 is the text, layer 1 the same shape moved by the shadow's shift. The
                // larger coverage is kept where glyphs overlap, so touching letters do not add up
                // to more than full.
                for (int layer = 0; layer < 2; ++layer) {
                    const int x = glyph.x + c + (layer ? shadow.dx : 0), y = glyph.y + r + (layer ? shadow.dy : 0);
                    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height || (layer && shadow.alpha <= 0))
                        continue;
                    float& v = (layer ? shade : ink)[size_t(y) * size_t(picture.width) + size_t(x)];
                    v = std::max(v, a);
                }
            }
    picture.rgba.assign(size_t(picture.width) * size_t(picture.height) * 4, 0);
    for (size_t i = 0; i < ink.size(); ++i) {
        // The black shadow adds alpha but no colour, and the colour is stored divided by alpha, as
        // SampleAll multiplies it again. Coverage 0.5 over a full shadow gives alpha 0.5 + 1 * 0.5
        // = 1, and a channel of 200 is stored as 100.
        const float a = ink[i], s = shade[i] * float(shadow.alpha) / 255.0f;
        const float alpha = a + s * (1 - a);
        if (alpha <= 0)
            continue;
        uint8_t* p = picture.rgba.data() + i * 4;
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(std::lround(colour[size_t(c)] * a / alpha));
        p[3] = uint8_t(std::lround(alpha * 255));
    }
    return picture;
}

} // namespace

// Scores the frame against the expected line over its ground, for the best place found near the
// box's middle. The whole rectangle of the line is compared, not just the letters, so ink that
// should not be there costs as much as ink that is missing.
double TextUnlike(const Image& frame, const std::string& text, const std::string& font, int size,
    const std::array<int, 3>& colour, const Box& box, const TextShadow& shadow)
{
    const Picture line = TextPicture(text, font, size, colour, shadow);
    if (frame.Empty() || line.Empty())
        return 255;
    // The ground: the box's edges, where the text does not reach.
    std::array<int, 3> ground { 0, 0, 0 };
    {
        // Two design pixels at the top and two at the bottom, averaged; letters that reach into
        // these strips would tint the ground.
        const std::array<int, 3> top = MeanColour(frame, { box.left, box.top, box.right, box.top + 2 });
        const std::array<int, 3> bottom = MeanColour(frame, { box.left, box.bottom - 2, box.right, box.bottom });
        for (int c = 0; c < 3; ++c)
            ground[size_t(c)] = (top[size_t(c)] + bottom[size_t(c)]) / 2;
    }
    const double middleX = (box.left + box.right) / 2.0, middleY = (box.top + box.bottom) / 2.0;
    auto score = [&](int dx, int dy) {
        Placement at;
        at.x = middleX + dx;
        at.y = middleY + dy;
        const Mapping map(frame, line, at);
        double sum = 0;
        long count = 0;
        for (int py = map.top; py < map.bottom; ++py)
            for (int px = map.left; px < map.right; ++px) {
                double u = 0, v = 0, rgba[4];
                map.Texel(px, py, u, v);
                // Further than a texel outside the line the sample would be bare ground, which
                // would only water down the mean.
                if (u < -1 || v < -1 || u > line.width + 1 || v > line.height + 1)
                    continue;
                SampleAll(line, u, v, rgba);
                const uint8_t* p = frame.rgba.data() + (size_t(py) * size_t(frame.width) + size_t(px)) * 4;
                for (int c = 0; c < 3; ++c) {
                    const double expected = ground[size_t(c)] * (1 - rgba[3]) + rgba[c];
                    sum += std::abs(p[c] - expected);
                }
                ++count;
            }
        return count > 0 ? sum / (3.0 * double(count)) : 255.0;
    };
    // The line may stand a few pixels off the box's middle (whole-pixel
    // centring, the font's own line height): the middle of the ink on the
    // frame and the middle of the line's own ink brought together, then the
    // best pixel about that; without ink on the frame, a coarse search.
    double best = 255;
    int bx = 0, by = 0;
    const Fit fit = FitOf(frame);
    // Empty bounds: the first ink pixel sets all four, and a right edge still at -1 means there
    // was none.
    int inkLeft = 1 << 30, inkRight = -1, inkTop = 1 << 30, inkBottom = -1;
    {
        const int left = std::max(0, int(box.left * fit.scale + fit.offsetX));
        const int right = std::min(frame.width, int(box.right * fit.scale + fit.offsetX));
        const int top = std::max(0, int(box.top * fit.scale + fit.offsetY));
        const int bottom = std::min(frame.height, int(box.bottom * fit.scale + fit.offsetY));
        const int contrast = ColourDistance(colour, ground);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint8_t* p = frame.rgba.data() + (size_t(y) * size_t(frame.width) + size_t(x)) * 4;
                // Ink is what lies less than half the contrast from the text's colour. With 255 on
                // a ground of 55 the contrast is 200, so a grey above 155 counts. Text in the
                // ground's own colour gives no ink and leads to the coarse search.
                if (ColourDistance({ p[0], p[1], p[2] }, colour) * 2 < contrast) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
            }
    }
    int lineLeft = 1 << 30, lineRight = -1, lineTop = 1 << 30, lineBottom = -1;
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x) {
            const uint8_t* p = line.At(x, y);
            // The colour test keeps the dark shadow out, which may be just as opaque as the
            // letters. The added 1 lets the line's full colour pass even when the contrast is 0.
            if (p[3] >= 128 && ColourDistance({ p[0], p[1], p[2] }, colour) * 2 < ColourDistance(colour, ground) + 1) {
                lineLeft = std::min(lineLeft, x);
                lineRight = std::max(lineRight, x);
                lineTop = std::min(lineTop, y);
                lineBottom = std::max(lineBottom, y);
            }
        }
    if (inkRight >= 0 && lineRight >= 0) {
        // Design pixels of the frame's ink middle less the line's, both
        // from the middle of the box.
        const double inkX = ((inkLeft + inkRight + 1) / 2.0 - fit.offsetX) / fit.scale;
        const double inkY = ((inkTop + inkBottom + 1) / 2.0 - fit.offsetY) / fit.scale;
        const double lineX = middleX - int(0.5 * line.width) + (lineLeft + lineRight + 1) / 2.0;
        const double lineY = middleY - int(0.5 * line.height) + (lineTop + lineBottom + 1) / 2.0;
        bx = int(std::lround(inkX - lineX));
        by = int(std::lround(inkY - lineY));
        best = score(bx, by);
    } else {
        // 81 places, two pixels apart; the pass over the neighbours below fills the gaps between
        // them.
        for (int dy = -8; dy <= 8; dy += 2)
            for (int dx = -8; dx <= 8; dx += 2)
                if (const double u = score(dx, dy); u < best) {
                    best = u;
                    bx = dx;
                    by = dy;
                }
    }
    // Kept fixed, so that the pass looks at the eight neighbours of one place.
    const int cx = bx, cy = by;
    for (int dy = cy - 1; dy <= cy + 1; ++dy)
        for (int dx = cx - 1; dx <= cx + 1; ++dx)
            if ((dx != cx || dy != cy) && score(dx, dy) < best)
                best = score(dx, dy);
    return best;
}

// Some candidate always wins if there are any, however badly it fits, so the caller has to look at
// the score as well as the index. The placement in the result is not filled in.
Found ReadText(const Image& frame, const std::vector<std::string>& candidates, const std::string& font, int size,
    const std::array<int, 3>& colour, const Box& box, const TextShadow& shadow)
{
    Found best;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const double unlike = TextUnlike(frame, candidates[i], font, size, colour, box, shadow);
        if (best.index < 0 || unlike < best.unlike) {
            best.unlike = unlike;
            best.index = int(i);
        }
    }
    return best;
}

int Changed(const Image& a, const Image& b, const Box& box, int tolerance)
{
    if (a.width != b.width || a.height != b.height || a.Empty())
        return box.Width() * box.Height();
    const Fit fit = FitOf(a);
    const int left = std::max(0, int(box.left * fit.scale + fit.offsetX));
    const int right = std::min(a.width, int(box.right * fit.scale + fit.offsetX));
    const int top = std::max(0, int(box.top * fit.scale + fit.offsetY));
    const int bottom = std::min(a.height, int(box.bottom * fit.scale + fit.offsetY));
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint8_t* p = a.rgba.data() + (size_t(y) * size_t(a.width) + size_t(x)) * 4;
            const uint8_t* q = b.rgba.data() + (size_t(y) * size_t(a.width) + size_t(x)) * 4;
            // One channel past the tolerance is enough; alpha is not looked at.
            if (std::abs(p[0] - q[0]) > tolerance || std::abs(p[1] - q[1]) > tolerance || std::abs(p[2] - q[2]) > tolerance)
                ++count;
        }
    return count;
}

// --- laying pieces by their joins

Cut CutOut(const Image& frame, Point middle, int side)
{
    Cut cut;
    cut.side = side;
    cut.rgb.reserve(size_t(side) * size_t(side));
    const Fit fit = FitOf(frame);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int fx = int(fit.offsetX) + int((middle.x - side / 2 + x) * fit.scale);
            const int fy = int(fit.offsetY) + int((middle.y - side / 2 + y) * fit.scale);
            if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) {
                // An entry is kept for a place off the frame too, or all later ones would slip out
                // of their rows. No channel of a real pixel is -1.
                cut.rgb.push_back({ -1, -1, -1 });
                continue;
            }
            const uint8_t* p = frame.rgba.data() + (size_t(fy) * size_t(frame.width) + size_t(fx)) * 4;
            cut.rgb.push_back({ p[0], p[1], p[2] });
        }
    return cut;
}

// Turns clockwise, a quarter at a time: the left column, read from the bottom, becomes the top
// row. Negative numbers turn the other way, -1 being the same as 3.
Cut Turned(const Cut& cut, int quarters)
{
    Cut out = cut;
    for (int q = 0; q < ((quarters % 4) + 4) % 4; ++q) {
        Cut next = out;
        for (int y = 0; y < out.side; ++y)
            for (int x = 0; x < out.side; ++x)
                next.rgb[size_t(y) * size_t(out.side) + size_t(x)] = out.At(y, out.side - 1 - x);
        out = std::move(next);
    }
    return out;
}

// How badly b fits on the right of a: the mean colour distance along the join, read depth pixels
// inside both edges. At side 40 and depth 3, column 36 of a meets column 3 of b over rows 3 to 36.
// Both cuts need the same side.
double SeamRight(const Cut& a, const Cut& b, int depth)
{
    double sum = 0;
    int rows = 0;
    for (int y = depth; y < a.side - depth; ++y, ++rows) {
        const auto& p = a.At(a.side - 1 - depth, y);
        const auto& q = b.At(depth, y);
        const double d = std::sqrt(double((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1])
            + (p[2] - q[2]) * (p[2] - q[2])));
        // The cap keeps a few rows with a strong mismatch from outweighing a long join that fits.
        sum += std::min(d, 60.0);
    }
    // Too small a cut has no rows to read; 255 is worse than any real join, which ends at 60.
    return rows ? sum / rows : 255.0;
}

// Three quarters clockwise are one back: the lower edge of a becomes its right one and the upper
// edge of b its left one.
double SeamBelow(const Cut& a, const Cut& b, int depth) { return SeamRight(Turned(a, 3), Turned(b, 3), depth); }

// Mean brightness (red, green and blue added) of the blue pixels in the lower half less that in
// the upper: 600 below and 540 above give 60. Above zero the sky grows paler downwards, below zero
// the piece is likely upside down. 0 also stands for too little sky to tell.
double SkyPalesDown(const Cut& cut)
{
    double sums[2] = {};
    int counts[2] = {};
    const double middle = cut.side / 2.0;
    for (int y = 0; y < cut.side; ++y)
        for (int x = 0; x < cut.side; ++x) {
            const double dx = x + 0.5 - middle, dy = y + 0.5 - middle;
            const auto& p = cut.At(x, y);
            // Kept are a diamond about the middle, which looks the same at each quarter turn and
            // leaves out the corners, without the band where the halves meet, and in it the pixels
            // with blue at least 30 above red.
            if (std::fabs(dx) + std::fabs(dy) > 0.4 * cut.side || std::fabs(dy) < 4 || p[2] < p[0] + 30)
                continue;
            // The comparison serves as the index: 0 for the upper half, 1 for the lower.
            sums[dy > 0] += p[0] + p[1] + p[2];
            ++counts[dy > 0];
        }
    if (counts[0] < 20 || counts[1] < 20)
        return 0;
    return sums[1] / counts[1] - sums[0] / counts[0];
}


// Fills a square board place by place, row by row, and keeps the partial layouts with the smallest
// sum of joins. The answer names a piece and its clockwise quarter turns for each place: numbers
// below the count of places are pieces already laid, the others are loose ones, counted on from
// there. Nothing comes back when the sizes do not fit or the loose pieces run out. With no piece
// laid, the whole board turned round has the same joins, so they alone cannot tell which way is
// up.
std::optional<std::vector<std::pair<int, int>>> LayByJoins(int columns, const std::vector<std::optional<Cut>>& laid,
    const std::vector<Cut>& loose)
{
    const int places = columns * columns;
    // With these limits there are at most 16 + 16 * 4 = 80 candidates, which fit the one-byte
    // numbers and the 64-bit mask in Part.
    if (places > 16 || loose.size() > 16 || int(laid.size()) != places)
        return std::nullopt;
    // The candidates: a laid piece as it lies, a loose one at each turn.
    struct Candidate {
        int piece;
        int turn;
        Cut cut;
    };
    std::vector<Candidate> candidates;
    std::vector<int> laidAt(size_t(places), -1);
    for (int p = 0; p < places; ++p)
        if (laid[size_t(p)]) {
            laidAt[size_t(p)] = int(candidates.size());
            candidates.push_back({ p, 0, *laid[size_t(p)] });
        }
    // Laid pieces come first in the list, so the search for an open place can start here.
    const size_t firstLoose = candidates.size();
    for (size_t k = 0; k < loose.size(); ++k)
        for (int q = 0; q < 4; ++q)
            candidates.push_back({ places + int(k), q, Turned(loose[k], q) });
    const size_t n = candidates.size();
    // Each turned back a quarter, for the joins below (see SeamBelow).
    std::vector<Cut> back;
    for (const Candidate& candidate : candidates)
        back.push_back(Turned(candidate.cut, 3));
    // The joins are read a few pixels inside the pieces' edges: past their
    // dark rim, also on a window drawn smaller than the design.
    constexpr int depth = 3;
    // Entry a * n + b is the join with a on the left of b, or above it. Turns of the same piece
    // keep 0, which is never read, as no layout uses a piece twice.
    std::vector<double> right(n * n), below(n * n);
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b)
            if (a != b && candidates[a].piece != candidates[b].piece) {
                right[a * n + b] = SeamRight(candidates[a].cut, candidates[b].cut, depth);
                below[a * n + b] = SeamRight(back[a], back[b], depth);
            }
    struct Part {
        std::array<uint8_t, 64> at {}; // candidate by place
        uint64_t used = 0;             // loose pieces used
        double seams = 0;
    };
    std::vector<Part> beam { Part {} };
    constexpr size_t kBeam = 600;
    for (int p = 0; p < places; ++p) {
        std::vector<Part> next;
        // All layouts in the list have filled the same places and so have the same number of
        // joins; only that makes their sums comparable.
        for (const Part& part : beam) {
            auto extend = [&](int candidate) {
                Part more = part;
                double added = 0;
                // Only the neighbours already filled are joined, the one on the left and the one
                // above. With 3 columns, place 4 is joined to places 3 and 1, and each join is
                // counted once.
                if (p % columns > 0)
                    added += right[size_t(part.at[size_t(p - 1)]) * n + size_t(candidate)];
                if (p >= columns)
                    added += below[size_t(part.at[size_t(p - columns)]) * n + size_t(candidate)];
                more.at[size_t(p)] = uint8_t(candidate);
                more.seams += added;
                const int piece = candidates[size_t(candidate)].piece;
                if (piece >= places)
                    more.used |= uint64_t(1) << (piece - places);
                next.push_back(std::move(more));
            };
            // A laid piece stays where it is, but its joins still count, so it steers the loose
            // ones around it.
            if (laidAt[size_t(p)] >= 0)
                extend(laidAt[size_t(p)]);
            else
                for (size_t c = firstLoose; c < n; ++c)
                    if (!(part.used & (uint64_t(1) << (candidates[c].piece - places))))
                        extend(int(c));
        }
        // An open place with no loose piece left for it.
        if (next.empty())
            return std::nullopt;
        std::sort(next.begin(), next.end(), [](const Part& a, const Part& b) { return a.seams < b.seams; });
        // Keeps the work bounded, at the price that a layout which starts badly may be dropped
        // though it would end best. With nine loose pieces the first place has 36 layouts, the
        // second 36 * 32 = 1152, of which 600 go on.
        if (next.size() > kBeam)
            next.resize(kBeam);
        beam = std::move(next);
    }
    std::vector<std::pair<int, int>> laidOut;
    for (int p = 0; p < places; ++p) {
        // The list was sorted after the last place, so its first entry has the smallest sum.
        const Candidate& c = candidates[beam.front().at[size_t(p)]];
        laidOut.push_back({ c.piece, c.turn });
    }
    return laidOut;
}


} // namespace e2e
