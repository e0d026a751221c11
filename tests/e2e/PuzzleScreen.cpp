#include "tests/e2e/PuzzleScreen.h"

#include "tests/support/TestSupport.h"

#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace e2e {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A picture that stands where it is drawn, as a player would say it: not
// much unlike the frame (a hover glow or the cursor over it adds a little).
constexpr double kStands = 24.0;
// A picture that stands exactly where it is drawn, nothing over it (the
// hand rests aside while the player looks).
constexpr double kExact = 10.0;

int Round(double v) { return int(std::lround(v)); }

int Normalised(int degrees) { return ((degrees % 360) + 360) % 360; }

Box BoxAround(Spot at, int halfWidth, int halfHeight)
{
    return { at.x - halfWidth, at.y - halfHeight, at.x + halfWidth, at.y + halfHeight };
}

// The nodes of a shipped map whose names begin so, in map order.
std::vector<const ShippedNode*> NodesStarting(const ShippedMap& map, const std::string& prefix)
{
    std::vector<const ShippedNode*> nodes;
    for (const ShippedNode& node : map.nodes)
        if (node.name.rfind(prefix, 0) == 0)
            nodes.push_back(&node);
    return nodes;
}

template <class T>
std::string Join(const std::vector<T>& values)
{
    std::ostringstream text;
    for (const T& v : values)
        text << v << ",";
    return text.str();
}

} // namespace

// --- shipped data

namespace {

// A node's picture drawn at a place, turned so, at its own scale and hot
// spot.
template <class Node>
Placement PlaceOf(const Node& node, double x, double y, double turned)
{
    Placement placement;
    placement.x = x;
    placement.y = y;
    placement.angle = turned;
    placement.scale = node.scale;
    placement.hotX = node.hotX;
    placement.hotY = node.hotY;
    return placement;
}

// The node of that name in a list, or null.
template <class Node>
const Node* Named(const std::vector<Node>& nodes, const std::string& name)
{
    for (const Node& node : nodes)
        if (node.name == name)
            return &node;
    return nullptr;
}

} // namespace

Placement ShippedNode::Place() const { return Place(at.x, at.y, angle); }

Placement ShippedNode::Place(double x, double y, double turned) const { return PlaceOf(*this, x, y, turned); }

std::string ShippedMap::Element::Attribute(const std::string& key) const
{
    for (const auto& [name, value] : attributes)
        if (name == key)
            return value;
    return "";
}

const ShippedNode* ShippedMap::Find(const std::string& name) const { return Named(nodes, name); }

std::string ShippedMap::MgAttribute(const std::string& key) const
{
    for (const auto& [name, value] : mgAttributes)
        if (name == key)
            return value;
    return "";
}

namespace {

// The level a player decides the moves of (empty: none), and the maps and
// pictures refused to it.
std::string deciding;
int refusedMaps = 0;

// What a player of a screen-only level does not know of the nodes whose
// names begin so: their places, their pictures as nodes (a picture may
// still be listed among the level's pictures), and the pictures refused
// outright while deciding.
struct Withheld {
    const char* level;
    const char* prefix;
    bool place;
    bool file;
    bool listed;
    bool refused;
};
constexpr Withheld kWithheld[] = {
    // The pieces' and their fixed images' homes, the shadow's, and the
    // finished picture, the whole solution.
    { "MGLens", "Lens_", true, false, false, false },
    { "MGLens", "t_Lens_", true, false, false, false },
    { "MGLens", "t_Sh", true, false, false, false },
    { "MGLens", "t_Puzzle_Complete", true, true, false, true },
    // Each book's picture on its place at home (the colours are seen, not
    // where each stood); the lamps, each in its pair's colour over its
    // place, seen only once lit.
    { "MGColors", "Book_", false, true, true, false },
    { "MGColors", "t_Lamp_", false, true, false, true },
};

const ShippedMap& ReadMap(const std::string& level)
{
    static std::map<std::string, ShippedMap> maps;
    auto found = maps.find(level);
    if (found != maps.end())
        return found->second;
    ShippedMap& map = maps[level];
    tinyxml2::XMLDocument document;
    if (document.LoadFile(test::ResourcesPath("maps/" + level + ".xml").c_str()) != tinyxml2::XML_SUCCESS)
        return map;
    const tinyxml2::XMLElement* root = document.FirstChildElement("map");
    const tinyxml2::XMLElement* nodes = root ? root->FirstChildElement("nodes") : nullptr;
    for (const tinyxml2::XMLElement* e = nodes ? nodes->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        ShippedNode node;
        node.name = e->Attribute("item_id") ? e->Attribute("item_id") : "";
        node.file = e->Attribute("file") ? e->Attribute("file") : "";
        node.at = { e->IntAttribute("x"), e->IntAttribute("y") };
        node.angle = e->FloatAttribute("angle");
        node.scale = e->FloatAttribute("scale", 1.0f);
        node.hotX = e->FloatAttribute("HotSpotX", 0.5f);
        node.hotY = e->FloatAttribute("HotSpotY", 0.5f);
        node.shown = e->IntAttribute("show", 1) != 0;
        map.nodes.push_back(node);
    }
    if (const tinyxml2::XMLElement* mg = root ? root->FirstChildElement("mg") : nullptr) {
        for (const tinyxml2::XMLAttribute* a = mg->FirstAttribute(); a; a = a->Next())
            map.mgAttributes.emplace_back(a->Name(), a->Value());
        // Rows, wheels and figures, and each round's own elements after it.
        std::function<void(const tinyxml2::XMLElement*)> walk = [&](const tinyxml2::XMLElement* parent) {
            for (const tinyxml2::XMLElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
                ShippedMap::Element element;
                element.name = e->Name();
                for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
                    element.attributes.emplace_back(a->Name(), a->Value());
                map.mg.push_back(element);
                walk(e);
            }
        };
        walk(mg);
    }
    return map;
}

// The pictures only the solution of the level shows.
std::set<std::string> SolutionPictures(const std::string& level)
{
    std::set<std::string> files;
    for (const ShippedNode& node : ReadMap(level).nodes)
        for (const Withheld& rule : kWithheld)
            if (level == rule.level && rule.refused && node.name.rfind(rule.prefix, 0) == 0)
                files.insert(node.file);
    return files;
}

} // namespace

const ShippedMap& Shipped(const std::string& level)
{
    static const ShippedMap refused;
    if (!deciding.empty() && deciding == level && ScreenOnly(level)) {
        ++refusedMaps;
        return refused;
    }
    return ReadMap(level);
}

bool ScreenOnly(const std::string& level)
{
    for (const char* name : { "MGLens", "MGCastle", "MGPipesdoor", "MGColors" })
        if (level == name)
            return true;
    return false;
}

Placement DrawnNode::Place(double x, double y, double turned) const { return PlaceOf(*this, x, y, turned); }

const DrawnNode* DrawnLevel::Find(const std::string& name) const { return Named(nodes, name); }

const DrawnLevel& Drawn(const std::string& level)
{
    static std::map<std::string, DrawnLevel> levels;
    auto found = levels.find(level);
    if (found != levels.end())
        return found->second;
    DrawnLevel& drawn = levels[level];
    std::set<std::string> pictures;
    for (const ShippedNode& node : ReadMap(level).nodes) {
        DrawnNode seen;
        seen.name = node.name;
        seen.file = node.file;
        seen.at = node.at;
        seen.scale = node.scale;
        seen.hotX = node.hotX;
        seen.hotY = node.hotY;
        seen.shown = node.shown;
        for (const Withheld& rule : kWithheld) {
            if (level != rule.level || node.name.rfind(rule.prefix, 0) != 0)
                continue;
            if (rule.place)
                seen.at.reset();
            if (rule.file)
                seen.file.clear();
            if (rule.listed)
                pictures.insert(node.file);
        }
        drawn.nodes.push_back(seen);
    }
    drawn.pictures.assign(pictures.begin(), pictures.end());
    return drawn;
}

DecidingFor::DecidingFor(const std::string& level) : previous_(std::exchange(deciding, level))
{
    if (ScreenOnly(level))
        pictures_.emplace(SolutionPictures(level));
}

DecidingFor::~DecidingFor()
{
    pictures_.reset();
    deciding = previous_;
}

int DecidingFor::Refused() { return refusedMaps + RefusedPictures::Asked(); }

int ShippedSetting(const std::string& name, int fallback)
{
    static std::map<std::string, int> settings = [] {
        std::map<std::string, int> read;
        tinyxml2::XMLDocument document;
        if (document.LoadFile(test::ResourcesPath("cfg/minigames.xml").c_str()) != tinyxml2::XML_SUCCESS)
            return read;
        const tinyxml2::XMLElement* list = document.FirstChildElement("SettingList");
        const tinyxml2::XMLElement* vars = list ? list->FirstChildElement("InitVars") : nullptr;
        for (const tinyxml2::XMLElement* v = vars ? vars->FirstChildElement("var") : nullptr; v;
             v = v->NextSiblingElement("var"))
            if (v->Attribute("varID"))
                read[v->Attribute("varID")] = v->IntAttribute("varVal");
        return read;
    }();
    auto found = settings.find(name);
    return found == settings.end() ? fallback : found->second;
}

std::string ShippedText(const std::string& id)
{
    static std::map<std::string, std::string> texts = [] {
        std::map<std::string, std::string> read;
        for (const char* file : { "text.xml", "textui.xml", "textAny.xml", "textStory.xml", "textDiary.xml" }) {
            tinyxml2::XMLDocument document;
            if (document.LoadFile(test::ResourcesPath(std::string("text/en/") + file).c_str()) != tinyxml2::XML_SUCCESS)
                continue;
            const tinyxml2::XMLElement* root = document.RootElement();
            for (const tinyxml2::XMLElement* e = root ? root->FirstChildElement("text") : nullptr; e;
                 e = e->NextSiblingElement("text"))
                if (e->Attribute("id") && e->Attribute("t"))
                    read[e->Attribute("id")] = e->Attribute("t");
        }
        return read;
    }();
    auto found = texts.find(id);
    return found == texts.end() ? std::string() : found->second;
}

// --- the fifteen puzzle

std::optional<Seen<TagSeen>> SeeTag(const Image& frame)
{
    std::vector<const ShippedNode*> tiles;
    for (const ShippedNode& node : Shipped("MGTag").nodes)
        if (node.name.find("_Move_Block_") != std::string::npos)
            tiles.push_back(&node);
    const size_t n = tiles.size();
    if (n == 0 || frame.Empty())
        return std::nullopt;
    // Each tile's picture on each cell of the board (the cells are the
    // tiles' places in the map).
    struct Pair {
        double unlike;
        size_t cell, tile;
    };
    std::vector<Pair> pairs;
    for (size_t cell = 0; cell < n; ++cell)
        for (size_t tile = 0; tile < n; ++tile)
            if (tiles[tile]->shown)
                pairs.push_back({ Unlike(frame, tiles[tile]->Look(), tiles[cell]->Place(), 3), cell, tile });
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.unlike < b.unlike; });
    std::vector<int> onCell(n, -1), cellOf(n, -1);
    for (const Pair& pair : pairs) {
        if (onCell[pair.cell] >= 0 || cellOf[pair.tile] >= 0)
            continue;
        if (pair.unlike > kStands)
            return std::nullopt; // a tile on its way
        onCell[pair.cell] = int(pair.tile);
        cellOf[pair.tile] = int(pair.cell);
    }
    for (size_t tile = 0; tile < n; ++tile)
        if (!tiles[tile]->shown)
            for (size_t cell = 0; cell < n; ++cell)
                if (onCell[cell] < 0) {
                    cellOf[tile] = int(cell);
                    onCell[cell] = int(tile);
                }
    // Tiles that look alike may stand on each other's cells unseen; of the
    // two ways to read them, only one can be slid home (a board reached by
    // slides keeps the parity of its tiles' order with the gap's way home).
    auto solvable = [&]() {
        std::vector<bool> visited(n, false);
        int swaps = 0;
        for (size_t cell = 0; cell < n; ++cell) {
            int length = 0;
            for (size_t at = cell; !visited[at]; at = size_t(onCell[at])) {
                visited[at] = true;
                ++length;
            }
            swaps += length > 0 ? length - 1 : 0;
        }
        int way = 0;
        for (size_t tile = 0; tile < n; ++tile)
            if (!tiles[tile]->shown) {
                const Spot from = tiles[size_t(cellOf[tile])]->at, home = tiles[tile]->at;
                way = std::abs(from.x - home.x) / std::max(1, tiles[0]->Look().width)
                    + std::abs(from.y - home.y) / std::max(1, tiles[0]->Look().height);
            }
        return swaps % 2 == way % 2;
    };
    if (!solvable())
        for (size_t a = 0; a < n; ++a)
            for (size_t b = a + 1; b < n; ++b)
                if (tiles[a]->shown && tiles[b]->shown && Alike(tiles[a]->Look(), tiles[b]->Look()) && !solvable()) {
                    std::swap(cellOf[a], cellOf[b]);
                    onCell[size_t(cellOf[a])] = int(a);
                    onCell[size_t(cellOf[b])] = int(b);
                }
    Seen<TagSeen> seen;
    for (size_t tile = 0; tile < n; ++tile) {
        TagSeen::Tile t;
        t.home = tiles[tile]->at;
        t.shown = tiles[tile]->shown;
        if (cellOf[tile] < 0)
            return std::nullopt;
        t.at = tiles[size_t(cellOf[tile])]->at;
        seen.board.tiles.push_back(t);
    }
    seen.key = Join(cellOf);
    return seen;
}

// --- the coloured rings

std::optional<Seen<CageSeen>> SeeCage(const Image& frame)
{
    const ShippedMap& map = Shipped("MGCage");
    const ShippedNode* red = map.Find("Cage_minigame_Red_0");
    const ShippedNode* green = map.Find("Cage_minigame_Green_0");
    const ShippedNode* blue = map.Find("Cage_minigame_Blue_0");
    if (!red || !green || !blue || frame.Empty())
        return std::nullopt;
    const std::vector<const Picture*> gems = { &red->Look(), &green->Look(), &blue->Look() };
    Seen<CageSeen> seen;
    std::vector<int> colours;
    for (const ShippedNode* shipped : NodesStarting(map, "Cage_minigame_")) {
        // A gem stands at each of the places its ring's gems stand in the
        // map (a turn of 120 degrees brings the ring's gems onto the same
        // three places).
        CageSeen::Gem gem;
        gem.ring = shipped->at;
        gem.angle = float(Normalised(Round(shipped->angle)));
        const Found gemSeen = BestPicture(frame, gems, shipped->Place(), 2);
        if (gemSeen.unlike > kStands)
            return std::nullopt; // a ring on its way round
        gem.colour = gemSeen.index;
        colours.push_back(gemSeen.index);
        seen.board.gems.push_back(gem);
        const bool known = std::any_of(seen.board.rings.begin(), seen.board.rings.end(),
            [&](const CageSeen::Ring& ring) { return ring.middle == shipped->at; });
        if (known)
            continue;
        // The ring's own colour: the ring is drawn in it on the lid (the
        // middle ring in grey, which wants nothing). Read half way between
        // two of its gems, where no gem covers it.
        const Picture& picture = shipped->Look();
        double offset = 0;
        {
            // How far from the picture's middle the gem stands.
            double sum = 0;
            long count = 0;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    if (picture.At(x, y)[3] == 255) {
                        sum += std::hypot(x + 0.5 - picture.width / 2.0, y + 0.5 - picture.height / 2.0);
                        ++count;
                    }
            offset = count ? sum / double(count) : 0;
        }
        const double a = (shipped->angle + 60.0) * kPi / 180.0;
        const Spot stroke { Round(shipped->at.x + offset * std::sin(a)), Round(shipped->at.y - offset * std::cos(a)) };
        const std::array<int, 3> ink = MeanColour(frame, BoxAround(stroke, 2, 2));
        int colour = -1;
        const int strongest = int(std::max_element(ink.begin(), ink.end()) - ink.begin());
        const int weakest = int(std::min_element(ink.begin(), ink.end()) - ink.begin());
        if (ink[size_t(strongest)] - ink[size_t(weakest)] > 30) {
            // Red, green, blue: the gems' colours in the same order.
            for (int c = 0; c < 3; ++c) {
                const std::array<int, 3> mean = MeanColour(*gems[size_t(c)]);
                if (int(std::max_element(mean.begin(), mean.end()) - mean.begin()) == strongest)
                    colour = c;
            }
        }
        seen.board.rings.push_back({ shipped->at, colour });
    }
    seen.key = Join(colours);
    return seen;
}

// --- the rotating stones

std::optional<Seen<CastleSeen>> SeeCastle(const Image& frame)
{
    if (frame.Empty())
        return std::nullopt;
    std::vector<const DrawnNode*> stones;
    for (const DrawnNode& node : Drawn("MGCastle").nodes)
        if (node.name.rfind("Castle_Stone_", 0) == 0 && node.at)
            stones.push_back(&node);
    if (stones.empty())
        return std::nullopt;
    // Each stone at rest: its picture stands there at some eighth of a turn
    // (what it shows is read below, from the frame).
    std::vector<Cut> cuts;
    for (const DrawnNode* stone : stones) {
        std::vector<Placement> turns;
        for (int k = 0; k < 8; ++k)
            turns.push_back(stone->Place(stone->at->x, stone->at->y, 45.0 * k));
        if (BestPlacement(frame, stone->Look(), turns, 2).unlike > kStands)
            return std::nullopt; // still turning
        cuts.push_back(CutOut(frame, { stone->at->x, stone->at->y }, stone->Look().width));
    }
    // Upright, each stone turned back by the quarters it stands turned.
    std::vector<std::array<Cut, 4>> upright(stones.size());
    for (size_t i = 0; i < stones.size(); ++i)
        for (int j = 0; j < 4; ++j)
            upright[i][size_t(j)] = Turned(cuts[i], 4 - j);
    // The stones laid edge to edge make one picture: their turns are those
    // whose joins show no seams (inside the stones' bevels). A stone that
    // joins none (the middle one, smaller, on its corner) stands upright
    // where its sky is above.
    struct Joint {
        size_t a, b;
        bool across;
        std::array<std::array<double, 4>, 4> seam;
    };
    std::vector<Joint> joins;
    std::vector<bool> joined(stones.size(), false);
    constexpr int kBevel = 7;
    for (size_t a = 0; a < stones.size(); ++a)
        for (size_t b = 0; b < stones.size(); ++b) {
            if (stones[a]->scale != 1 || stones[b]->scale != 1)
                continue;
            const int side = cuts[a].side;
            const int dx = stones[b]->at->x - stones[a]->at->x, dy = stones[b]->at->y - stones[a]->at->y;
            const bool across = dx == side && dy == 0, down = dx == 0 && dy == side;
            if (!across && !down)
                continue;
            Joint join { a, b, across, {} };
            for (int ja = 0; ja < 4; ++ja)
                for (int jb = 0; jb < 4; ++jb)
                    join.seam[size_t(ja)][size_t(jb)] = across
                        ? SeamRight(upright[a][size_t(ja)], upright[b][size_t(jb)], kBevel)
                        : SeamBelow(upright[a][size_t(ja)], upright[b][size_t(jb)], kBevel);
            joins.push_back(join);
            joined[a] = joined[b] = true;
        }
    std::vector<size_t> laid;
    for (size_t i = 0; i < stones.size(); ++i)
        if (joined[i])
            laid.push_back(i);
    if (laid.size() > 10)
        return std::nullopt; // more than a player weighs at once
    std::vector<int> turned(stones.size(), 0), best;
    double bestSeams = 1e18;
    for (int code = 0; code < (1 << (2 * int(laid.size()))); ++code) {
        for (size_t k = 0; k < laid.size(); ++k)
            turned[laid[k]] = (code >> (2 * k)) & 3;
        double seams = 0;
        for (const Joint& join : joins)
            seams += join.seam[size_t(turned[join.a])][size_t(turned[join.b])];
        if (seams < bestSeams) {
            bestSeams = seams;
            best = turned;
        }
    }
    turned = best.empty() ? turned : best;
    for (size_t i = 0; i < stones.size(); ++i) {
        if (joined[i])
            continue;
        // The sky, inside the stone's outline, above.
        double most = -1e18;
        for (int j = 0; j < 4; ++j) {
            const double up = SkyPalesDown(upright[i][size_t(j)]);
            if (up > most) {
                most = up;
                turned[i] = j;
            }
        }
    }
    Seen<CastleSeen> seen;
    for (size_t i = 0; i < stones.size(); ++i)
        seen.board.stones.push_back({ *stones[i]->at, turned[i] });
    seen.key = Join(turned);
    return seen;
}

// --- the lights

std::optional<Seen<LightsSeen>> SeeLights(const Image& frame)
{
    const ShippedMap& map = Shipped("MGLightall");
    Seen<LightsSeen> seen;
    std::vector<int> xs, ys;
    std::vector<int> lit;
    for (const ShippedNode* button : NodesStarting(map, "MGL_Btn_")) {
        if (button->name.find("reset") != std::string::npos)
            continue;
        const ShippedNode* lamp = map.Find("t_" + button->name + "_Light");
        if (!lamp)
            continue;
        // The lamp's picture covers the button's while it burns.
        const Found best = BestPicture(frame, { &button->Look(), &lamp->Look() }, lamp->Place(), 2);
        LightsSeen::Button b;
        b.at = button->at;
        b.lit = best.index == 1;
        seen.board.buttons.push_back(b);
        lit.push_back(b.lit ? 1 : 0);
        xs.push_back(b.at.x);
        ys.push_back(b.at.y);
    }
    if (seen.board.buttons.empty() || frame.Empty())
        return std::nullopt;
    // Rows and columns by place.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    for (auto& b : seen.board.buttons) {
        b.column = int(std::find(xs.begin(), xs.end(), b.at.x) - xs.begin());
        b.row = int(std::find(ys.begin(), ys.end(), b.at.y) - ys.begin());
    }
    seen.key = Join(lit);
    return seen;
}

// --- the pipes

std::optional<Seen<PipesSeen>> SeePipes(const Image& frame)
{
    // The pieces by their pictures: the springs and the drain stand fixed
    // (a blue stud at their middle), the others turn.
    struct Kind {
        const char* suffix;
        bool turnable;
        int role;
    };
    const Kind kinds[] = { { "_Line", true, PipesSeen::Plain }, { "_Cross", true, PipesSeen::Plain },
        { "_Corner", true, PipesSeen::Plain }, { "_Triangle", true, PipesSeen::Plain },
        { "_TopIn", false, PipesSeen::Drain }, { "_TopOut", false, PipesSeen::Source },
        { "_BottomIn", false, PipesSeen::Drain }, { "_BottomOut", false, PipesSeen::Source },
        { "_LeftIn", false, PipesSeen::Drain }, { "_LeftOut", false, PipesSeen::Source },
        { "_RightIn", false, PipesSeen::Drain }, { "_RightOut", false, PipesSeen::Source } };
    if (frame.Empty())
        return std::nullopt;
    // A pipe's end as drawn: its light metal, or water spilling from it.
    auto pipe = [](const std::array<int, 4>& p) {
        const int low = std::min({ p[0], p[1], p[2] }), high = std::max({ p[0], p[1], p[2] });
        return (low > 140 && high - low < 45) || (p[2] > 150 && p[2] > p[0] + 50);
    };
    Seen<PipesSeen> seen;
    std::vector<int> key;
    for (const DrawnNode& shipped : Drawn("MGPipesdoor").nodes) {
        int column = -1, row = -1;
        char rest[64] = {};
        if (!shipped.at || std::sscanf(shipped.name.c_str(), "C%dR%d%63s", &column, &row, rest) != 3)
            continue;
        const Kind* kind = nullptr;
        for (const Kind& k : kinds)
            if (std::string(rest) == k.suffix)
                kind = &k;
        if (!kind)
            continue;
        const Spot at = *shipped.at;
        // At rest on a quarter turn (how it stands is read below).
        std::vector<Placement> turns;
        for (int k = 0; k < 4; ++k)
            turns.push_back(shipped.Place(at.x, at.y, 90.0 * k));
        if (BestPlacement(frame, shipped.Look(), turns, 2).unlike > kStands + 10)
            return std::nullopt; // turning
        PipesSeen::Piece piece;
        piece.at = at;
        piece.column = column;
        piece.row = row;
        piece.turnable = kind->turnable;
        piece.role = kind->role;
        // Its openings: a pipe's end drawn at the middle of a side, a few
        // pixels in from the cell's edge.
        const int half = shipped.Look().width / 2;
        const int in = half - 3;
        const int steps[4][2] = { { 0, -1 }, { 1, 0 }, { 0, 1 }, { -1, 0 } };
        for (int d = 0; d < 4; ++d) {
            int metal = 0;
            for (int across = -6; across <= 6; across += 3) {
                const int x = at.x + steps[d][0] * in + (steps[d][0] == 0 ? across : 0);
                const int y = at.y + steps[d][1] * in + (steps[d][1] == 0 ? across : 0);
                metal += pipe(frame.AtDesign(x, y)) ? 1 : 0;
            }
            if (metal >= 3)
                piece.openings |= 1u << d;
        }
        key.push_back(int(piece.openings));
        seen.board.pieces.push_back(piece);
    }
    if (seen.board.pieces.empty())
        return std::nullopt;
    seen.key = Join(key);
    return seen;
}

// --- the ring fountain

namespace {

// The brass of the rings' marks.
bool Brass(const std::array<int, 4>& p) { return p[0] > 170 && p[1] > 120 && p[1] < 215 && p[2] < 120 && p[0] - p[2] > 100; }

// The setting a symbol's key shows: along each of the six directions a ring
// can point, from the key's middle out, the brass marks met; the outermost
// mark is the largest ring's. Nothing when the key does not show one mark
// for each ring.
std::optional<std::array<int, 3>> ReadFountainKey(const Image& frame, const ShippedNode& key, const ShippedMap& map)
{
    const double reach = key.Look().width / 2.0;
    std::vector<std::pair<double, int>> marks; // distance from the middle, direction
    for (int turn = 0; turn < 6; ++turn) {
        const double a = turn * kPi / 3.0;
        double runStart = -1;
        for (double r = 2.0; r <= reach + 0.5; r += 0.5) {
            const bool brass = r <= reach
                && Brass(frame.AtDesign(int(std::lround(key.at.x + r * std::sin(a))),
                    int(std::lround(key.at.y - r * std::cos(a)))));
            if (brass && runStart < 0)
                runStart = r;
            if (!brass && runStart >= 0) {
                marks.push_back({ (runStart + r) / 2.0, 60 * turn });
                runStart = -1;
            }
        }
    }
    if (marks.size() != 3)
        return std::nullopt;
    std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The rings from the largest picture to the smallest.
    std::array<int, 3> order { 0, 1, 2 };
    auto width = [&](int ring) {
        const ShippedNode* node = map.Find("Ring_" + std::to_string(ring));
        return node ? node->Look().width : 0;
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return width(a) > width(b); });
    std::array<int, 3> setting {};
    for (size_t i = 0; i < 3; ++i)
        setting[size_t(order[i])] = marks[i].second;
    return setting;
}

} // namespace

std::optional<Seen<FountainSeen>> SeeFountain(const Image& frame)
{
    const ShippedMap& map = Shipped("MGFontain");
    if (frame.Empty())
        return std::nullopt;
    Seen<FountainSeen> seen;
    std::vector<int> key;
    for (int ring = 0; ring < 3; ++ring) {
        const ShippedNode* node = map.Find("Ring_" + std::to_string(ring));
        if (!node)
            return std::nullopt;
        std::vector<Placement> turns;
        for (int k = 0; k < 6; ++k)
            turns.push_back(node->Place(node->at.x, node->at.y, 60.0 * k));
        // A ring at rest on a step matches its picture turned by that step
        // texel for texel; one still easing in by a fraction of a degree
        // does not yet, and takes no press.
        const Found best = BestPlacement(frame, node->Look(), turns, 3);
        if (best.unlike > 1.0)
            return std::nullopt; // turning
        seen.board.angles[size_t(ring)] = 60 * best.index;
        key.push_back(60 * best.index);
        // Where a click takes the ring: on its band, left of the middle,
        // half way across the band (each ring's band lies outside the next
        // ring's).
        const Picture& picture = node->Look();
        int inner = -1, outer = -1;
        for (int x = 0; x < picture.width / 2; ++x) {
            const bool solid = picture.At(picture.width / 2 - 1 - x, picture.height / 2)[3] == 255;
            if (solid && inner < 0)
                inner = x;
            if (solid)
                outer = x;
        }
        const int radius = inner >= 0 ? (inner + outer) / 2 : picture.width / 4;
        seen.board.rings[size_t(ring)] = { node->at.x - radius, node->at.y };
    }
    for (const ShippedNode& node : map.nodes) {
        if (node.name.empty() || !std::isdigit(static_cast<unsigned char>(node.name[0])))
            continue;
        // A symbol shines with its own picture; dark, the yard's carving.
        if (Unlike(frame, node.Look(), node.Place(), 2) > kStands)
            seen.board.dark.push_back(std::atoi(node.name.c_str()));
        if (const ShippedNode* shown = map.Find("t_Key_" + node.name))
            if (auto setting = ReadFountainKey(frame, *shown, map))
                seen.board.keys[std::atoi(node.name.c_str())] = *setting;
    }
    key.push_back(-1);
    key.insert(key.end(), seen.board.dark.begin(), seen.board.dark.end());
    seen.key = Join(key);
    return seen;
}

// --- the book pairs

std::optional<Seen<BooksSeen>> SeeBooks(const Image& frame)
{
    const DrawnLevel& shelf = Drawn("MGColors");
    std::vector<const DrawnNode*> places;
    for (const DrawnNode& node : shelf.nodes)
        if (node.name.rfind("Book_", 0) == 0 && node.at)
            places.push_back(&node);
    // The colours: the books' pictures.
    std::vector<const Picture*> colours;
    for (const std::string& file : shelf.pictures)
        colours.push_back(&ShippedPicture(file));
    if (places.empty() || places.size() % 2 || colours.empty() || frame.Empty())
        return std::nullopt;
    Seen<BooksSeen> seen;
    std::vector<int> key;
    for (const DrawnNode* place : places) {
        const Found best = BestPicture(frame, colours, place->Place(place->at->x, place->at->y, 0), 2);
        if (best.unlike > kStands)
            return std::nullopt; // books on their way
        seen.board.places.push_back(*place->at);
        seen.board.colours.push_back(best.index);
        key.push_back(best.index);
    }
    // Each pair's mark on the shelf's edge, under its two places: the
    // colour of the books it is nearest.
    const int below = colours.front()->height / 2 + 12;
    for (size_t pair = 0; pair + 1 < places.size(); pair += 2) {
        const Spot a = *places[pair]->at, b = *places[pair + 1]->at;
        const Spot mark { (a.x + b.x) / 2, (a.y + b.y) / 2 + below };
        const std::array<int, 3> shown = MeanColour(frame, BoxAround(mark, 30, 3));
        int nearest = -1, distance = 70;
        for (size_t c = 0; c < colours.size(); ++c)
            if (const int d = ColourDistance(shown, MeanColour(*colours[c])); d < distance) {
                distance = d;
                nearest = int(c);
            }
        seen.board.marks.push_back(nearest);
        key.push_back(100 + nearest);
    }
    seen.key = Join(key);
    return seen;
}

// --- the sum square

std::optional<Seen<SumSquareSeen>> SeeSumSquare(const Image& frame)
{
    const ShippedMap& map = Shipped("MGSumSquare");
    std::vector<const ShippedNode*> tiles;
    for (const ShippedNode& node : map.nodes)
        if (!node.name.empty() && std::isdigit(static_cast<unsigned char>(node.name[0])))
            tiles.push_back(&node);
    const ShippedNode* text = map.Find("t_default_item_text");
    if (tiles.empty() || frame.Empty())
        return std::nullopt;
    // The numbers as the tiles show them: the text of the tiles' font.
    std::vector<std::string> numbers;
    for (size_t i = 1; i <= tiles.size(); ++i)
        numbers.push_back(std::to_string(i));
    Seen<SumSquareSeen> seen;
    int left = tiles[0]->at.x, right = left, top = tiles[0]->at.y, bottom = top;
    for (const ShippedNode* tile : tiles) {
        left = std::min(left, tile->at.x);
        right = std::max(right, tile->at.x);
        top = std::min(top, tile->at.y);
        bottom = std::max(bottom, tile->at.y);
    }
    (void)text;
    for (const ShippedNode* tile : tiles) {
        const Picture& picture = tile->Look();
        const Box box = BoxAround(tile->at, picture.width / 2 - 8, picture.height / 2 - 8);
        const Found read = ReadText(frame, numbers, "fonts/DejaVuSerif.ttf", 32, { 255, 255, 255 }, box);
        if (read.unlike > 40)
            return std::nullopt;
        seen.board.places.push_back(tile->at);
        seen.board.numbers.push_back(read.index + 1);
        seen.board.quarter.push_back((tile->at.x * 2 > left + right ? 1 : 0) + (tile->at.y * 2 > top + bottom ? 2 : 0));
    }
    // The sum every quarter wants: the number the instructions name.
    const std::string instructions = ShippedText("MGSumSquare_info");
    int sum = 0;
    for (size_t i = 0; i < instructions.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(instructions[i])) && (i == 0 || !std::isdigit(static_cast<unsigned char>(instructions[i - 1]))))
            sum = std::atoi(instructions.c_str() + i);
    if (sum > 0)
        seen.board.sum = sum;
    seen.key = Join(seen.board.numbers);
    return seen;
}

// --- the valves

namespace {

// The needle's angle for a pressure, as the gauge draws it.
double NeedleAngle(int pressure) { return std::min(134.5, pressure / 50.0 * 270.0 - 135.5 + 1.0); }

} // namespace

std::optional<Seen<ValvesSeen>> SeeValves(const Image& frame)
{
    const ShippedMap& map = Shipped("MGValves");
    const ShippedNode* needle = map.Find("MGValves_Arrow");
    const ShippedNode* up = map.Find("MGValves_Lever_1");
    const ShippedNode* down = map.Find("MGValves_Lever_2");
    if (!needle || !up || !down || frame.Empty())
        return std::nullopt;
    Seen<ValvesSeen> seen;
    for (int v = 0; v < 3; ++v) {
        // Each position shows its own picture of the handwheel.
        std::vector<const Picture*> wheels;
        const ShippedNode* first = nullptr;
        for (int k = 1; k <= 4; ++k)
            if (const ShippedNode* wheel = map.Find("MGValves_Valve" + std::to_string(v + 1) + "_" + std::to_string(k))) {
                wheels.push_back(&wheel->Look());
                first = first ? first : wheel;
            }
        if (!first || wheels.size() != 4)
            return std::nullopt;
        seen.board.positions[size_t(v)] = BestPicture(frame, wheels, first->Place(), 2).index;
        seen.board.valves[size_t(v)] = first->at;
    }
    seen.board.lever = up->at;
    seen.board.leverDown = BestPicture(frame, { &up->Look(), &down->Look() }, up->Place(), 2).index == 1;
    // The needle on the dial's marks (the gauge reads 0 to 50).
    std::vector<Placement> marks;
    for (int p = 0; p <= 50; ++p)
        marks.push_back(needle->Place(needle->at.x, needle->at.y, NeedleAngle(p)));
    // The needle sits under the dial's cap: only its length counts.
    const Box dial = BoxAround(needle->at, 150, 150);
    const Found reading = BestPlacement(frame, needle->Look(), marks, 1, &dial);
    seen.board.reading = reading.index;
    seen.board.needleOnMark = reading.unlike <= kStands;
    seen.key = Join(std::vector<int> { seen.board.positions[0], seen.board.positions[1], seen.board.positions[2],
        seen.board.leverDown ? 1 : 0, seen.board.reading });
    return seen;
}

// --- the code wheels

std::optional<Seen<CodeSeen>> SeeCode(const Image& frame)
{
    const ShippedMap& map = Shipped("MGCode");
    const char* columns[] = { "L", "C", "R" };
    if (frame.Empty())
        return std::nullopt;
    Seen<CodeSeen> seen;
    std::vector<int> digits;
    for (int wheel = 1; wheel <= 3; ++wheel) {
        const ShippedNode* strip = map.Find("Code_Wheel_" + std::to_string(wheel));
        const ShippedNode* back = map.Find(std::string("Code_Arrow_T") + columns[wheel - 1]);
        const ShippedNode* on = map.Find(std::string("Code_Arrow_B") + columns[wheel - 1]);
        if (!strip || !back || !on)
            break;
        // The strip of nine digits stands one digit's height lower per digit
        // on from 1 (the map puts it at 1); only its window shows.
        const Picture& picture = strip->Look();
        const double step = picture.height / 9.0;
        std::vector<Placement> stops;
        for (int d = 1; d <= 9; ++d)
            stops.push_back(strip->Place(strip->at.x, strip->at.y + step * (d - 1), 0));
        const int middle = (back->at.y + on->at.y) / 2;
        const Box window = BoxAround({ strip->at.x, middle }, picture.width / 2 - 6, int(step / 2) - 8);
        // At rest on a digit the strip matches its picture texel for
        // texel; one still rolling the last pixels in takes no press.
        const Found best = BestPlacement(frame, picture, stops, 2, &window);
        if (best.unlike > 2.0)
            return std::nullopt; // rolling
        CodeSeen::Wheel w;
        w.digit = best.index + 1;
        w.back = back->at;
        w.on = on->at;
        w.window = { strip->at.x, middle };
        seen.board.wheels.push_back(w);
        digits.push_back(w.digit);
    }
    if (seen.board.wheels.empty())
        return std::nullopt;
    seen.key = Join(digits);
    return seen;
}

// --- the coin balance

namespace {

// What each signed coin shows, as a player names it; the dotted ones show
// only dots.
const std::map<std::string, std::string>& CoinSigns()
{
    static const std::map<std::string, std::string> signs = {
        { "resources/images/minigames/balance/coin_0.png", "triangle" },
        { "resources/images/minigames/balance/coin_1.png", "square" },
        { "resources/images/minigames/balance/coin_2.png", "pentagon" },
        { "resources/images/minigames/balance/coin_3.png", "hexagon" },
        { "resources/images/minigames/balance/coin_4.png", "four-pointed star" },
        { "resources/images/minigames/balance/coin_5.png", "five-pointed star" },
    };
    return signs;
}

} // namespace

std::optional<Seen<BalanceSeen>> SeeBalance(const Image& frame)
{
    const ShippedMap& map = Shipped("MGLogic");
    const ShippedNode* left = map.Find("t_CollisionL");
    const ShippedNode* right = map.Find("t_CollisionR");
    if (!left || !right || frame.Empty())
        return std::nullopt;
    Seen<BalanceSeen> seen;
    // The pans hang where the beam's tilt puts them: a coin is looked for
    // where the map puts it and on each pan a little above or below the
    // pan's place in the map; a pan is where the coin seen best on it lies
    // (the map's place while it is bare).
    seen.board.pans = { left->at, right->at };
    std::array<double, 2> panSeen = { 255.0, 255.0 };
    std::vector<int> key;
    constexpr int kSwing = 30;
    for (const ShippedNode& node : map.nodes) {
        if (node.name.rfind("Stage_", 0) != 0 && node.name.rfind("Fake_Coin_", 0) != 0)
            continue;
        std::vector<Placement> places = { node.Place() };
        for (const ShippedNode* pan : { left, right })
            for (int dy = -kSwing; dy <= kSwing; ++dy)
                places.push_back(node.Place(pan->at.x, pan->at.y + dy, 0));
        Found best = BestPlacement(frame, node.Look(), places, 2);
        // Half a pixel either way, as the beam's ends swing.
        if (best.index > 0)
            for (int dx : { -1, 1 }) {
                const Found beside = BestPlacement(frame, node.Look(), { node.Place(best.at.x + dx, best.at.y, 0) }, 2);
                if (beside.unlike < best.unlike)
                    best = { beside.at, beside.unlike, best.index };
            }
        BalanceSeen::Coin coin;
        const bool stands = best.unlike <= kStands;
        coin.at = stands ? Spot { Round(best.at.x), Round(best.at.y) } : Spot { -1, -1 };
        auto sign = CoinSigns().find(node.file);
        coin.sign = sign == CoinSigns().end() ? "" : sign->second;
        // Where it lies: 0 where the map puts it, 1 the left pan, 2 the right.
        const int where = best.index <= 0 ? 0 : 1 + (best.index - 1) / (2 * kSwing + 1);
        if (stands && where > 0 && best.unlike < panSeen[size_t(where - 1)]) {
            panSeen[size_t(where - 1)] = best.unlike;
            seen.board.pans[size_t(where - 1)] = coin.at;
        }
        seen.board.coins.push_back(coin);
        key.push_back(stands ? where : -1);
    }
    // A coin seen on a pan lies at the pan's spot.
    for (BalanceSeen::Coin& coin : seen.board.coins)
        for (const Spot& pan : seen.board.pans)
            if (coin.at.x >= 0 && std::abs(coin.at.x - pan.x) <= 2 && std::abs(coin.at.y - pan.y) <= 2)
                coin.at = pan;
    // The line under the balance: which weighing; the line below it: the
    // last result, the false coin found.
    const ShippedNode* task = map.Find("t_task_1");
    const ShippedNode* result = map.Find("t_result_3");
    if (!task || !result)
        return std::nullopt;
    std::vector<std::string> lines;
    for (int n = 1; n <= 3; ++n)
        lines.push_back(ShippedText("MGLogic_task_" + std::to_string(n)));
    const Found read = ReadText(frame, lines, "fonts/DejaVuSans.ttf", 18, { 0xf4, 0xe2, 0xb0 },
        BoxAround(task->at, 450, 15), { 1, 1, 160 });
    if (read.index >= 0 && read.unlike < 12)
        seen.board.weighing = read.index + 1;
    const Found last = ReadText(frame, { ShippedText("MGLogic_result_3") }, "fonts/DejaVuSans.ttf", 18,
        { 0xf4, 0xe2, 0xb0 }, BoxAround(result->at, 450, 15), { 1, 1, 160 });
    seen.board.found = last.index == 0 && last.unlike < 12;
    key.push_back(100 + seen.board.weighing);
    key.push_back(seen.board.found ? 1 : 0);
    seen.key = Join(key);
    return seen;
}

// --- the lens picture

namespace {

// The lines a picture draws across its middle band along one axis: the
// runs of pixels lighter than the ground beside them, along the row (or
// column) at `at`, by their middles.
std::vector<double> LinesAlong(const Picture& picture, bool acrossX, int at)
{
    const int length = acrossX ? picture.width : picture.height;
    auto light = [&](int i) {
        const uint8_t* p = acrossX ? picture.At(i, at) : picture.At(at, i);
        return p[0] + p[1] + p[2];
    };
    // The ground: the darkest in the middle half.
    int ground = 1 << 20;
    for (int i = length / 4; i < 3 * length / 4; ++i)
        ground = std::min(ground, light(i));
    std::vector<double> lines;
    int start = -1;
    for (int i = length / 8; i <= 7 * length / 8; ++i) {
        const bool lit = i < 7 * length / 8 && light(i) > ground + 24;
        if (lit && start < 0)
            start = i;
        if (!lit && start >= 0) {
            lines.push_back((start + i - 1) / 2.0 + 0.5);
            start = -1;
        }
    }
    return lines;
}

// The frame's places: its grid of evenly spaced lines, a place between
// each two and one beyond the outer ones each way; their middles on the
// screen, row by row, and their side. Nothing when the grid does not read.
struct Grid {
    std::vector<Spot> places;
    int side = 0;
    int columns = 0;
};
std::optional<Grid> GridOf(const DrawnNode& frameNode)
{
    const Picture& picture = frameNode.Look();
    if (picture.Empty() || !frameNode.at)
        return std::nullopt;
    // Read between the lines (a quarter of a place in from the middle).
    const std::vector<double> xs = LinesAlong(picture, true, picture.height / 2 + picture.height / 16);
    const std::vector<double> ys = LinesAlong(picture, false, picture.width / 2 + picture.width / 16);
    if (xs.size() < 2 || xs.size() != ys.size())
        return std::nullopt;
    const double side = (xs.back() - xs.front()) / double(xs.size() - 1);
    Grid grid;
    grid.side = int(std::lround(side));
    grid.columns = int(xs.size()) + 1;
    const double left = frameNode.at->x - picture.width * frameNode.hotX;
    const double top = frameNode.at->y - picture.height * frameNode.hotY;
    for (int r = 0; r < grid.columns; ++r)
        for (int c = 0; c < grid.columns; ++c)
            grid.places.push_back({ int(std::lround(left + xs.front() + side * (c - 0.5))),
                int(std::lround(top + ys.front() + side * (r - 0.5))) });
    return grid;
}

} // namespace

std::optional<Seen<LensSeen>> SeeLens(const Image& frame)
{
    const DrawnLevel& level = Drawn("MGLens");
    const DrawnNode* frameNode = level.Find("t_LensFrame");
    if (frame.Empty() || !frameNode)
        return std::nullopt;
    static const std::optional<Grid> grid = GridOf(*frameNode);
    if (!grid || grid->columns * grid->columns > 16 || grid->columns < 2)
        return std::nullopt;
    const Picture& board = frameNode->Look();
    const Placement boardAt = frameNode->Place(frameNode->at->x, frameNode->at->y, 0);
    // Laid: a place of the frame that shows a piece, not the frame's dark.
    const int places = int(grid->places.size());
    std::vector<std::optional<Cut>> laid(static_cast<size_t>(places));
    int laidCount = 0;
    std::vector<int> key;
    for (int p = 0; p < places; ++p) {
        const Spot at = grid->places[size_t(p)];
        const Box box = BoxAround(at, grid->side / 2 - 4, grid->side / 2 - 4);
        if (Unlike(frame, board, boardAt, 2, &box) > 20.0) {
            laid[size_t(p)] = Cut {};
            ++laidCount;
        }
        key.push_back(laid[size_t(p)] ? 1 : 0);
    }
    // The loose pieces, wherever they lie outside the frame, each at some
    // quarter turn (the pictures only find them; what they show is read
    // from the frame).
    std::vector<std::string> files;
    for (const DrawnNode& node : level.nodes)
        if (node.name.rfind("Lens_", 0) == 0 && !node.file.empty()
            && std::find(files.begin(), files.end(), node.file) == files.end())
            files.push_back(node.file);
    const double boardLeft = boardAt.x - board.width * boardAt.hotX, boardTop = boardAt.y - board.height * boardAt.hotY;
    auto outside = [&](const Placement& at) {
        return at.x < boardLeft || at.x > boardLeft + board.width || at.y < boardTop || at.y > boardTop + board.height;
    };
    // Where the player saw them last, else looked for all over.
    static std::vector<std::pair<size_t, Placement>> lastSeen;
    const size_t loose = size_t(std::max(0, places - laidCount));
    std::vector<std::pair<size_t, Placement>> found;
    for (const auto& [file, at] : lastSeen)
        if (file < files.size() && Unlike(frame, ShippedPicture(files[file]), at, 3) <= kStands)
            found.push_back({ file, at });
    if (found.size() != loose) {
        found.clear();
        for (size_t f = 0; f < files.size(); ++f) {
            const Picture& picture = ShippedPicture(files[f]);
            for (const Found& spot :
                FindAll(frame, picture, { 0, 0, 1024, 768 }, 8.0, picture.width / 2, { 0, 90, 180, 270 }))
                if (outside(spot.at)) {
                    found.push_back({ f, spot.at });
                    break;
                }
        }
        lastSeen = found;
        if (found.size() != loose)
            return std::nullopt; // one carried, or on its way
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.second.x != b.second.x ? a.second.x < b.second.x : a.second.y < b.second.y;
    });
    for (const auto& [file, at] : found) {
        const Point middle = Middle(at);
        key.push_back(middle.x);
        key.push_back(middle.y);
        key.push_back(Normalised(Round(at.angle)));
    }
    Seen<LensSeen> seen;
    seen.key = Join(key);
    if (loose == 0)
        return seen;
    // The same board as the look before (a board at rest is looked at a
    // few times): laid out as then.
    static Seen<LensSeen> before;
    if (before.key == seen.key)
        return before;
    for (int p = 0; p < places; ++p)
        if (laid[size_t(p)])
            laid[size_t(p)] = CutOut(frame, { grid->places[size_t(p)].x, grid->places[size_t(p)].y }, grid->side);
    std::vector<Cut> cuts;
    for (const auto& [file, at] : found)
        cuts.push_back(CutOut(frame, Middle(at), grid->side));
    std::optional<std::vector<std::pair<int, int>>> laidOut = LayByJoins(grid->columns, laid, cuts);
    if (!laidOut)
        return std::nullopt;
    // With nothing laid yet the picture may have come out turned as a
    // whole: it stands the way that has the sky above and the meadow below.
    const int columns = grid->columns;
    if (laidCount == 0) {
        auto turnedWhole = [&](int quarters) {
            std::vector<std::pair<int, int>> out(laidOut->size());
            for (int p = 0; p < places; ++p) {
                int c = p % columns, r = p / columns;
                for (int q = 0; q < quarters; ++q) {
                    const int nc = columns - 1 - r, nr = c;
                    c = nc;
                    r = nr;
                }
                out[size_t(r * columns + c)] = { (*laidOut)[size_t(p)].first, ((*laidOut)[size_t(p)].second + quarters) % 4 };
            }
            return out;
        };
        auto skyAbove = [&](const std::vector<std::pair<int, int>>& at) {
            double sky = 0;
            for (int c = 0; c < columns; ++c) {
                const auto& top = at[size_t(c)];
                const auto& bottom = at[size_t((columns - 1) * columns + c)];
                const Cut high = Turned(cuts[size_t(top.first - places)], top.second);
                const Cut low = Turned(cuts[size_t(bottom.first - places)], bottom.second);
                for (size_t i = 0; i < high.rgb.size(); ++i)
                    sky += (high.rgb[i][2] - high.rgb[i][1]) - (low.rgb[i][2] - low.rgb[i][1]);
            }
            return sky;
        };
        std::vector<std::pair<int, int>> best = *laidOut;
        double most = skyAbove(best);
        for (int q = 1; q < 4; ++q) {
            const auto turned = turnedWhole(q);
            if (const double sky = skyAbove(turned); sky > most) {
                most = sky;
                best = turned;
            }
        }
        laidOut = best;
    }
    for (int p = 0; p < places; ++p) {
        const auto [piece, turn] = (*laidOut)[size_t(p)];
        if (piece < places)
            continue;
        const Point middle = Middle(found[size_t(piece - places)].second);
        seen.board.pieces.push_back({ { middle.x, middle.y }, turn, grid->places[size_t(p)] });
    }
    before = seen;
    return seen;
}

// --- the pentominoes

std::optional<Seen<PentaminoSeen>> SeePentamino(const Image& frame)
{
    const ShippedMap& map = Shipped("MGPentamino");
    const ShippedNode* board = map.Find("t_PentaBoard");
    if (!board || frame.Empty())
        return std::nullopt;
    Seen<PentaminoSeen> seen;
    std::vector<int> key;
    // The cell: the figures' pictures are whole cells; the smallest side of
    // a figure is three or two cells... the greatest common divisor of all
    // their sides.
    int cell = 0;
    for (const ShippedNode* figure : NodesStarting(map, "MGP_Penta_")) {
        const Picture& picture = figure->Look();
        for (int side : { picture.width, picture.height }) {
            int a = cell, b = side;
            while (b) {
                const int t = a % b;
                a = b;
                b = t;
            }
            cell = a;
        }
    }
    if (cell < 8)
        return std::nullopt;
    seen.board.cell = cell;
    // The cross's slots, from the board's own picture: cells of one light
    // colour, all over (the boss in the middle is not).
    const Picture& picture = board->Look();
    auto colourAt = [&](int x, int y) {
        const uint8_t* p = picture.At(std::clamp(x, 0, picture.width - 1), std::clamp(y, 0, picture.height - 1));
        return std::array<int, 3> { p[0], p[1], p[2] };
    };
    // The board's own colour: inside its rim, away from the cross.
    const std::array<int, 3> ground = colourAt(picture.width / 8, picture.height / 8);
    // The slots' corner: along the middle lines, past the rim, the first
    // row and column whose colour differs from the board's.
    int originX = -1, originY = -1;
    for (int x = 0, inside = 0; x < picture.width && originX < 0; ++x) {
        const bool board = ColourDistance(colourAt(x, picture.height / 2), ground) <= 24;
        inside = inside || board;
        if (inside && !board)
            originX = x;
    }
    for (int y = 0, inside = 0; y < picture.height && originY < 0; ++y) {
        const bool board = ColourDistance(colourAt(picture.width / 2, y), ground) <= 24;
        inside = inside || board;
        if (inside && !board)
            originY = y;
    }
    if (originX < 0 || originY < 0)
        return std::nullopt;
    const int columns = (picture.width - originX) / cell, rows = (picture.height - originY) / cell;
    std::array<int, 3> slot { -1, -1, -1 };
    for (int r = 0; r < rows; ++r) {
        std::vector<bool> line;
        for (int c = 0; c < columns; ++c) {
            const int x = originX + c * cell, y = originY + r * cell;
            const std::array<int, 3> middle = colourAt(x + cell / 2, y + cell / 2);
            bool even = ColourDistance(middle, ground) > 24;
            for (const auto& d : { std::array<int, 2> { cell / 4, cell / 4 }, { 3 * cell / 4, cell / 4 },
                     { cell / 4, 3 * cell / 4 }, { 3 * cell / 4, 3 * cell / 4 } })
                even = even && ColourDistance(colourAt(x + d[0], y + d[1]), middle) <= 12;
            if (even && slot[0] < 0)
                slot = middle;
            line.push_back(even && ColourDistance(middle, slot) <= 24);
        }
        seen.board.slots.push_back(line);
    }
    seen.board.origin = { Round(board->at.x - board->hotX * picture.width) + originX,
        Round(board->at.y - board->hotY * picture.height) + originY };
    for (const ShippedNode* figure : NodesStarting(map, "MGP_Penta_")) {
        const Picture& shape = figure->Look();
        PentaminoSeen::Figure f;
        for (int r = 0; r < shape.height / cell; ++r)
            for (int c = 0; c < shape.width / cell; ++c)
                if (shape.At(c * cell + cell / 2, r * cell + cell / 2)[3] == 255)
                    f.cells.push_back({ c, r });
        if (f.cells.empty())
            return std::nullopt;
        f.grab = { f.cells.front().x * cell + cell / 2, f.cells.front().y * cell + cell / 2 };
        // Wherever it lies: off the board or in the cross; where the
        // player saw it last first.
        static std::map<std::string, Placement> lastSeen;
        Placement middle;
        auto last = lastSeen.find(figure->name);
        if (last == lastSeen.end() || Unlike(frame, shape, last->second, 3) > kStands) {
            const std::vector<Found> found = FindAll(frame, shape, { 0, 0, 1024, 768 }, kStands, cell, { 0.0 });
            if (found.empty())
                return std::nullopt; // held
            middle = lastSeen[figure->name] = found.front().at;
        } else {
            middle = last->second;
        }
        // Found by its picture's middle: the corner from it.
        f.at = { Round(middle.x) - shape.width / 2, Round(middle.y) - shape.height / 2 };
        key.push_back(f.at.x);
        key.push_back(f.at.y);
        seen.board.figures.push_back(f);
    }
    seen.key = Join(key);
    return seen;
}

// --- the rays

std::optional<Seen<RaysSeen>> SeeRays(const Image& frame)
{
    const ShippedMap& map = Shipped("MGRaysropes");
    const ShippedNode* plate = map.Find("t_RayPlate");
    const ShippedNode* lens = map.Find("Lens");
    const ShippedNode* lit = map.Find("Lens_light");
    const ShippedNode* ray = map.Find("Ray");
    const ShippedNode* moving = map.Find("Lens_move");
    if (!plate || !lens || !lit || !ray || !moving || frame.Empty())
        return std::nullopt;
    const Picture& board = plate->Look();
    const Box area = BoxAround(plate->at, board.width / 2, board.height / 2);
    Seen<RaysSeen> seen;
    for (const Found& found : FindAll(frame, moving->Look(), area, kExact, moving->Look().width / 2))
        seen.board.lenses.push_back({ Round(found.at.x), Round(found.at.y) });
    // The targets: the dark lenses and the lit ones the player sees; one
    // under a movable lens shows only its rim, so the player keeps the
    // targets of the round in mind until they are gone (the next round
    // brings its own).
    static std::vector<Spot> remembered;
    std::vector<Spot> visible;
    std::vector<bool> visibleLit;
    for (const ShippedNode* kind : { lens, lit })
        for (const Found& found : FindAll(frame, kind->Look(), area, kExact, kind->Look().width / 2)) {
            visible.push_back({ Round(found.at.x), Round(found.at.y) });
            visibleLit.push_back(kind == lit);
        }
    auto coveredTarget = [&](Spot at) {
        // A movable lens on it, and the target's rim around it: the lens
        // or the lit lens beneath, whichever the rim matches.
        const bool lensOnTop = std::any_of(seen.board.lenses.begin(), seen.board.lenses.end(),
            [&](Spot l) { return std::abs(l.x - at.x) <= 12 && std::abs(l.y - at.y) <= 12; });
        const Found rim = BestPicture(frame, { &lens->Look(), &lit->Look() }, lens->Place(at.x, at.y, 0), 1);
        return std::make_pair(lensOnTop, rim.index == 1);
    };
    std::vector<Spot> targets;
    std::vector<bool> lights;
    for (size_t i = 0; i < visible.size(); ++i) {
        targets.push_back(visible[i]);
        lights.push_back(visibleLit[i]);
    }
    bool anyRemembered = false;
    for (Spot at : remembered) {
        if (std::any_of(targets.begin(), targets.end(), [&](Spot t) { return std::abs(t.x - at.x) <= 6 && std::abs(t.y - at.y) <= 6; })) {
            anyRemembered = true;
            continue;
        }
        const auto [covered, isLit] = coveredTarget(at);
        if (!covered)
            continue;
        anyRemembered = true;
        targets.push_back(at);
        lights.push_back(isLit);
    }
    if (!anyRemembered && !visible.empty())
        remembered.clear();
    for (Spot at : targets)
        if (std::none_of(remembered.begin(), remembered.end(), [&](Spot r) { return std::abs(r.x - at.x) <= 6 && std::abs(r.y - at.y) <= 6; }))
            remembered.push_back(at);
    seen.board.targets = targets;
    seen.board.lit = lights;
    if (seen.board.lenses.empty() || seen.board.targets.empty())
        return std::nullopt;
    // A ray between two lenses: the ray's colour all along the way between
    // them.
    const std::array<int, 3> beam = MeanColour(ray->Look());
    for (size_t a = 0; a < seen.board.lenses.size(); ++a)
        for (size_t b = a + 1; b < seen.board.lenses.size(); ++b) {
            const Spot p = seen.board.lenses[a], q = seen.board.lenses[b];
            const double length = std::hypot(q.x - p.x, q.y - p.y);
            int on = 0, samples = 0;
            for (double t = 40; t < length - 40; t += 12) {
                const Spot at { Round(p.x + (q.x - p.x) * t / length), Round(p.y + (q.y - p.y) * t / length) };
                ++samples;
                if (ColourDistance(MeanColour(frame, BoxAround(at, 1, 1)), beam) <= 48)
                    ++on;
            }
            if (samples > 0 && on * 10 >= samples * 7)
                seen.board.rays.push_back({ int(a), int(b) });
        }
    std::vector<int> key;
    std::vector<Spot> sorted = seen.board.lenses;
    std::sort(sorted.begin(), sorted.end(), [](Spot a, Spot b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    for (Spot at : sorted) {
        key.push_back(at.x / 4);
        key.push_back(at.y / 4);
    }
    for (size_t i = 0; i < targets.size(); ++i)
        key.push_back(lights[i] ? 1 : 0);
    seen.key = Join(key);
    return seen;
}

// --- the cogwheel plate

std::optional<Seen<CogwheelSeen>> SeeCogwheel(const Image& frame)
{
    const ShippedMap& map = Shipped("MGCogwheel");
    const ShippedNode* cell = map.Find("CW_Cell");
    const ShippedNode* fixed = map.Find("CW_Cell_Static");
    const ShippedNode* hole = map.Find("CW_Cell_Hole");
    const ShippedNode* cog = map.Find("t_CW_Cog");
    const ShippedNode* start = map.Find("t_CW_Cog_Start");
    const ShippedNode* end = map.Find("t_CW_Cog_End");
    if (!cell || !fixed || !hole || !cog || !start || !end || frame.Empty())
        return std::nullopt;
    Seen<CogwheelSeen> seen;
    // The plate's size: the map's rows of places.
    for (const auto& element : map.mg)
        if (element.name == "row") {
            ++seen.board.rows;
            seen.board.columns = std::max(seen.board.columns, int(element.Attribute("elements").size()));
        }
    seen.board.origin = cell->at;
    seen.board.pitch = cell->Look().height;
    // A cog turns all the time: it is told by its middle, round and the
    // same at every angle; a cell under a cog by the corner the cog leaves
    // free; a cell without one by its middle.
    const int pitch = seen.board.pitch;
    const std::array<int, 3> plainColour = MeanColour(cell->Look()), fixedColour = MeanColour(fixed->Look());
    std::vector<int> key;
    for (int r = 0; r < seen.board.rows; ++r)
        for (int c = 0; c < seen.board.columns; ++c) {
            const Spot at { seen.board.origin.x + c * pitch, seen.board.origin.y + r * pitch };
            const Box hub = BoxAround(at, 16, 16);
            const Found turning
                = BestPicture(frame, { &cog->Look(), &start->Look(), &end->Look() }, cog->Place(at.x, at.y, 0), 1, &hub);
            const bool hasCog = turning.unlike <= 20;
            int type = CogwheelSeen::None;
            if (hasCog) {
                const Box corner = BoxAround({ at.x - pitch / 2 + 8, at.y - pitch / 2 + 8 }, 6, 6);
                const bool isFixed
                    = BestPicture(frame, { &cell->Look(), &fixed->Look() }, cell->Place(at.x, at.y, 0), 1, &corner).index == 1;
                type = turning.index == 1 ? CogwheelSeen::Driver
                    : turning.index == 2  ? CogwheelSeen::Target
                    : isFixed             ? CogwheelSeen::FixedCog
                                          : CogwheelSeen::MovableCog;
            } else {
                // The middle's colour: a plain cell's, a fixed one's or the
                // hole's dark (a hole lets the plate show through a little).
                const std::array<int, 3> middle = MeanColour(frame, BoxAround(at, pitch / 4, pitch / 4));
                const std::array<int, 3> colours[3] = { plainColour, fixedColour, MeanColour(hole->Look()) };
                Found body;
                for (int k = 0; k < 3; ++k)
                    if (body.index < 0 || ColourDistance(middle, colours[k]) < body.unlike) {
                        body.index = k;
                        body.unlike = ColourDistance(middle, colours[k]);
                    }
                if (body.unlike > kStands)
                    return std::nullopt; // sliding
                type = body.index == 2 ? CogwheelSeen::Hole : body.index == 1 ? CogwheelSeen::Fixed : CogwheelSeen::Plain;
            }
            seen.board.types.push_back(type);
            key.push_back(type);
        }
    seen.key = Join(key);
    return seen;
}

// --- the gear floor

std::optional<Seen<FullboardSeen>> SeeFullboard(const Image& frame)
{
    const ShippedMap& map = Shipped("MGFullboard");
    const ShippedNode* cell = map.Find("MGF_Cell");
    const ShippedNode* block = map.Find("t_MGF_Block");
    const ShippedNode* gear = map.Find("t_MGF_Gear");
    const ShippedNode* reset = map.Find("MGF_Reset");
    if (!cell || !block || !gear || !reset || frame.Empty())
        return std::nullopt;
    Seen<FullboardSeen> seen;
    seen.board.reset = reset->at;
    const int w = cell->Look().width, h = cell->Look().height;
    std::vector<int> key;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            const Spot at { cell->at.x + c * w, cell->at.y + r * h };
            seen.board.places[size_t(r)][size_t(c)] = at;
            // The middle of the stone: the chains lie across its edges.
            const Box middle = BoxAround(at, w / 2 - 14, h / 2 - 14);
            const Found body = BestPicture(frame, { &cell->Look(), &block->Look() }, cell->Place(at.x, at.y, 0), 2, &middle);
            int state = FullboardSeen::Open;
            if (body.index == 1 && body.unlike <= kStands)
                state = FullboardSeen::Sunken;
            else if (body.unlike > 6)
                state = FullboardSeen::Covered; // the gear or the faint mark it left
            // The gear itself, upright at rest.
            if (Unlike(frame, gear->Look(), gear->Place(at.x, at.y, 0), 2) <= kStands) {
                seen.board.gearRow = r;
                seen.board.gearColumn = c;
                state = FullboardSeen::Covered;
            }
            seen.board.cells[size_t(r)][size_t(c)] = state;
            key.push_back(state);
        }
    key.push_back(seen.board.gearRow * 5 + seen.board.gearColumn);
    seen.key = Join(key);
    return seen;
}

// --- the sliding crates

std::optional<Seen<BlocksSeen>> SeeBlocks(const Image& frame)
{
    const ShippedMap& map = Shipped("MGBlocks");
    const ShippedNode* floor = map.Find("t_Floor");
    if (!floor || frame.Empty())
        return std::nullopt;
    Seen<BlocksSeen> seen;
    const int cell = seen.board.cell, half = cell / 2;
    // The crates' pictures (and whether each is the key), and the floor's
    // corner: each crate's place in the map less its cells' middle (the
    // map names the cells of its crates).
    struct Kind {
        const Picture* picture;
        bool key;
    };
    std::vector<Kind> kinds;
    std::vector<std::string> files;
    int ox = 0, oy = 0;
    bool first = true;
    for (const ShippedNode& node : map.nodes) {
        std::vector<std::string> parts;
        std::istringstream in(node.name);
        for (std::string part; std::getline(in, part, '_');)
            parts.push_back(part);
        if (parts.size() < 5 || (parts[1] != "H" && parts[1] != "V") || node.name.rfind("t_", 0) == 0)
            continue;
        const bool vertical = parts[1] == "V";
        const int column = std::atoi(parts[2].c_str()), row = std::atoi(parts[3].c_str()), length = std::atoi(parts[4].c_str());
        const int cx = column * cell + (vertical ? half : length * half);
        const int cy = row * cell + (vertical ? length * half : half);
        ox = first ? node.at.x - cx : std::min(ox, node.at.x - cx);
        oy = first ? node.at.y - cy : std::min(oy, node.at.y - cy);
        first = false;
        if (std::find(files.begin(), files.end(), node.file) == files.end()) {
            files.push_back(node.file);
            kinds.push_back({ &node.Look(), parts.size() > 5 && parts[5] == "key" });
        }
    }
    if (kinds.empty())
        return std::nullopt;
    std::vector<int> key;
    // Every crate lies on whole cells of the floor (a crate between cells
    // is on its way).
    std::vector<std::vector<bool>> taken(6, std::vector<bool>(6, false));
    for (const Kind& kind : kinds) {
        const int columns = kind.picture->width / cell, rows = kind.picture->height / cell;
        for (int row = 0; row + rows <= 6; ++row)
            for (int column = 0; column + columns <= 6; ++column) {
                Placement at;
                at.x = ox + column * cell + columns * half;
                at.y = oy + row * cell + rows * half;
                if (Unlike(frame, *kind.picture, at, 3) > kExact)
                    continue;
                BlocksSeen::Crate crate;
                crate.at = { Round(at.x), Round(at.y) };
                crate.vertical = rows > columns;
                crate.length = std::max(rows, columns);
                crate.key = kind.key;
                crate.column = column;
                crate.row = row;
                for (int r = row; r < row + rows; ++r)
                    for (int c = column; c < column + columns; ++c) {
                        if (taken[size_t(r)][size_t(c)])
                            return std::nullopt;
                        taken[size_t(r)][size_t(c)] = true;
                    }
                seen.board.crates.push_back(crate);
            }
    }
    // Every crate the map has: none out of sight but the key, gone out.
    size_t shipped = 0;
    for (const ShippedNode& node : map.nodes)
        if ((node.name.find("_H_") != std::string::npos || node.name.find("_V_") != std::string::npos)
            && node.name.rfind("t_", 0) != 0)
            ++shipped;
    if (seen.board.crates.size() + 1 < shipped)
        return std::nullopt;
    std::sort(seen.board.crates.begin(), seen.board.crates.end(), [](const auto& a, const auto& b) {
        return std::make_tuple(a.key, a.vertical, a.column, a.row) < std::make_tuple(b.key, b.vertical, b.column, b.row);
    });
    for (const auto& crate : seen.board.crates) {
        key.push_back(crate.at.x);
        key.push_back(crate.at.y);
    }
    seen.key = Join(key);
    return seen;
}

// --- the stone memory

std::optional<StonesSeen> SeeStones(const Image& frame)
{
    const ShippedMap& map = Shipped("MGSimon");
    if (frame.Empty())
        return std::nullopt;
    StonesSeen seen;
    for (const ShippedNode* pressed : NodesStarting(map, "MGS_Pressed_Stone_")) {
        const std::string place = pressed->name.substr(18);
        const ShippedNode* stone = map.Find("t_MGS_Stone_" + place);
        const ShippedNode* symbol = map.Find("t_MGS_Symbol_" + place);
        if (!stone || !symbol)
            return std::nullopt;
        seen.stones.push_back(pressed->at);
        // The symbol shows on a stone the round lets be pressed (a little
        // smaller while the stone is down).
        Placement full = symbol->Place(), small = symbol->Place();
        small.scale = 0.97;
        const double symbolUnlike = std::min(Unlike(frame, symbol->Look(), full, 2), Unlike(frame, symbol->Look(), small, 2));
        seen.enabled.push_back(symbolUnlike <= kStands);
        // Down: the pressed picture shows instead of the raised stone (read
        // around the symbol).
        const Box rim = BoxAround(stone->at, stone->Look().width / 2, stone->Look().height / 2);
        const Found look = BestPicture(frame, { &stone->Look(), &pressed->Look() }, stone->Place(), 2, &rim);
        seen.pressed.push_back(look.index == 1);
    }
    return seen;
}

// --- the microbes

MicrobesSeen SeeMicrobes(const Image& frame)
{
    const ShippedMap& map = Shipped("MGCatch");
    MicrobesSeen seen;
    if (const ShippedNode* view = map.Find("t_MGM_Ocular")) {
        seen.view = view->at;
        seen.radius = std::min(view->Look().width, view->Look().height) / 2;
    }
    if (frame.Empty())
        return seen;
    // The glasses that still want microbes stand open.
    std::map<int, std::array<int, 3>> colours;
    for (int glass = 1;; ++glass) {
        const ShippedNode* open = map.Find("MGM_Glass_Open_" + std::to_string(glass));
        const ShippedNode* closed = map.Find("MGM_Glass_Close_" + std::to_string(glass));
        const ShippedNode* microbe = map.Find("MGM_Microb_" + std::to_string(glass) + "_1");
        if (!open || !closed || !microbe)
            break;
        if (BestPicture(frame, { &open->Look(), &closed->Look() }, open->Place(), 1).index == 0) {
            seen.open.push_back(glass);
            colours[glass] = MeanColour(microbe->Look());
        }
    }
    if (colours.empty())
        return seen;
    // The good microbes of the open glasses in the view: spots of their
    // colour, whatever way they are turned (near its rim the ocular's ring
    // hides them).
    std::vector<int> glasses;
    std::vector<std::array<int, 3>> wanted;
    for (const auto& [glass, colour] : colours) {
        glasses.push_back(glass);
        wanted.push_back(colour);
    }
    for (const Spot2& spot : ColourSpots(frame, BoxAround(seen.view, seen.radius, seen.radius), wanted, 30, 10,
             seen.radius - 24))
        seen.good.push_back({ { Round(spot.x), Round(spot.y) }, glasses[size_t(spot.colour)] });
    return seen;
}

} // namespace e2e
