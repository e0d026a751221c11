#include "tests/e2e/PuzzleScreen.h"

#include "tests/support/TestSupport.h"

#include "engine/Surface.h"
#include "app/SystemDebug.h"
#include "scene/GameBoard.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/ParticleNode.h"
#include "scene/Node.h"

#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace e2e {

namespace {

constexpr double kPi = 3.14159265358979323846;

int Round(float v) { return int(std::lround(v)); }

// The surface the picture of that file is drawn with (shared by every node
// that shows it).
const ENG_Surface* SurfaceOfFile(const std::string& file)
{
    static std::map<std::string, std::shared_ptr<ENG_Surface>> held;
    auto found = held.find(file);
    if (found == held.end() || !found->second)
        found = held.insert_or_assign(file, GetSharedSurface(file, false, false)).first;
    return found->second.get();
}

std::vector<Node*> LevelNodes()
{
    GameBoard* board = GameBoard::Peek();
    return board && board->gameMap ? board->gameMap->AllNodes() : std::vector<Node*> {};
}

// Whether the node's drawn picture is opaque at the point (its whole
// rectangle when the picture keeps no mask).
bool Covers(Node* node, float px, float py)
{
    const ENG_Surface* surface = node->GetSurface();
    if (!surface || surface->Width() <= 0 || surface->Height() <= 0)
        return false;
    const double sx = node->GetScaleX(), sy = node->GetScaleY();
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0.0 || sy == 0.0)
        return false;
    const double a = double(node->GetAngleZ()) * kPi / 180.0;
    const double dx = double(px) - node->GetPosX(), dy = double(py) - node->GetPosY();
    const double c = std::cos(-a), s = std::sin(-a);
    const double u = (c * dx - s * dy) / sx + node->GetHotSpotX() * surface->Width();
    const double v = (s * dx + c * dy) / sy + node->GetHotSpotY() * surface->Height();
    if (!std::isfinite(u) || !std::isfinite(v) || u < 0 || v < 0 || u >= surface->Width() || v >= surface->Height())
        return false;
    return !surface->IsTransparentAt(int(u), int(v), true);
}

bool DrawnAbove(const Node* a, const Node* b)
{
    return a->layer != b->layer ? a->layer > b->layer : const_cast<Node*>(a)->GetZ() > const_cast<Node*>(b)->GetZ();
}

int NumberAfter(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0 ? std::atoi(text.c_str() + prefix.size()) : -1;
}

} // namespace

// --- shipped data

std::string ShippedMap::Element::Attribute(const std::string& key) const
{
    for (const auto& [name, value] : attributes)
        if (name == key)
            return value;
    return "";
}

const ShippedNode* ShippedMap::Find(const std::string& name) const
{
    for (const ShippedNode& node : nodes)
        if (node.name == name)
            return &node;
    return nullptr;
}

const ShippedMap& Shipped(const std::string& level)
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

// --- the drawn scene

Node* MapNode(const std::string& name)
{
    GameBoard* board = GameBoard::Peek();
    return board && board->gameMap ? board->gameMap->GetNode(name) : nullptr;
}

bool Drawn(const Node* node)
{
    return node && node->registered && node->visible && node->entity.show && node->entity.transparency > 0;
}

Spot At(Node* node) { return node ? Spot { Round(node->GetPosX()), Round(node->GetPosY()) } : Spot { -1, -1 }; }

bool Shows(Node* node, const std::string& file)
{
    const ENG_Surface* surface = SurfaceOfFile(file);
    return node && surface && node->GetSurface() == surface;
}

Spot Uncovered(Node* node)
{
    if (!node || !node->GetSurface())
        return At(node);
    std::vector<Node*> above;
    for (Node* other : LevelNodes())
        if (other != node && Drawn(other) && DrawnAbove(other, node))
            above.push_back(other);
    const float x0 = node->GetPosX(), y0 = node->GetPosY();
    const int reach = std::max(node->GetSurface()->Width(), node->GetSurface()->Height());
    // Outwards from the place, ring by ring: the first point the node shows
    // and nothing above hides, with its close neighbours too.
    for (int r = 0; r <= reach; r += 3)
        for (int step = 0; step < std::max(1, r * 2); ++step) {
            const double a = step * kPi / std::max(1, r);
            const float px = x0 + float(r * std::cos(a)), py = y0 + float(r * std::sin(a));
            bool good = true;
            for (const auto& d : { std::array<float, 2> { 0, 0 }, { 3, 0 }, { -3, 0 }, { 0, 3 }, { 0, -3 } }) {
                good = good && Covers(node, px + d[0], py + d[1]);
                for (Node* other : above)
                    good = good && !Covers(other, px + d[0], py + d[1]);
            }
            if (good)
                return { Round(px), Round(py) };
        }
    return At(node);
}

std::string Fingerprint(bool withAngles)
{
    std::ostringstream text;
    for (Node* node : LevelNodes()) {
        if (!Drawn(node))
            continue;
        char line[160];
        // Particles never rest within. A one-shot one counts by where it is
        // (a flight that has not arrived keeps the board busy); looping
        // sparkles (those about the hovered thing jump from place to place)
        // not at all.
        if (node->entity.particle || dynamic_cast<ParticleNode*>(node)) {
            const auto* particles = dynamic_cast<ParticleNode*>(node);
            if (particles && !particles->loop) {
                std::snprintf(line, sizeof line, "p%.1f,%.1f;", double(node->GetPosX()), double(node->GetPosY()));
                text << line;
            }
            continue;
        }
        std::snprintf(line, sizeof line, "%.2f,%.2f,%.2f,%.3f,%d,%p;", double(node->GetPosX()), double(node->GetPosY()),
            withAngles ? double(node->GetAngleZ()) : 0.0, double(node->GetScaleX()), int(node->entity.transparency),
            static_cast<const void*>(node->GetSurface()));
        text << line;
    }
    return text.str();
}

// --- the boards

std::optional<TagSeen> SeeTag()
{
    TagSeen seen;
    for (const ShippedNode& shipped : Shipped("MGTag").nodes) {
        if (shipped.name.find("_Move_Block_") == std::string::npos)
            continue;
        Node* node = MapNode(shipped.name);
        if (!node)
            return std::nullopt;
        seen.tiles.push_back({ shipped.at, At(node), Drawn(node) });
    }
    return seen.tiles.empty() ? std::nullopt : std::optional(seen);
}

std::optional<CageSeen> SeeCage()
{
    const ShippedMap& map = Shipped("MGCage");
    const std::string colours[3] = { map.Find("Cage_minigame_Red_0") ? map.Find("Cage_minigame_Red_0")->file : "",
        map.Find("Cage_minigame_Green_0") ? map.Find("Cage_minigame_Green_0")->file : "",
        map.Find("Cage_minigame_Blue_0") ? map.Find("Cage_minigame_Blue_0")->file : "" };
    CageSeen seen;
    for (const ShippedNode& shipped : map.nodes) {
        if (shipped.name.rfind("Cage_minigame_", 0) != 0)
            continue;
        Node* node = MapNode(shipped.name);
        if (!node || !Drawn(node))
            return std::nullopt;
        CageSeen::Gem gem;
        gem.ring = At(node);
        gem.angle = node->GetAngleZ();
        for (int c = 0; c < 3; ++c)
            if (Shows(node, colours[c]))
                gem.colour = c;
        seen.gems.push_back(gem);
        // The ring: its middle, and the colour its shipped gems show (none
        // for the centre's).
        const bool centre = shipped.name.find("_center_") != std::string::npos;
        int colour = -1;
        for (int c = 0; c < 3 && !centre; ++c)
            if (shipped.file == colours[c])
                colour = c;
        const bool known = std::any_of(seen.rings.begin(), seen.rings.end(),
            [&](const CageSeen::Ring& ring) { return ring.middle == shipped.at; });
        if (!known)
            seen.rings.push_back({ shipped.at, colour });
    }
    return seen;
}

std::optional<CastleSeen> SeeCastle()
{
    CastleSeen seen;
    for (const ShippedNode& shipped : Shipped("MGCastle").nodes) {
        if (shipped.name.rfind("Castle_Stone_", 0) != 0)
            continue;
        Node* node = MapNode(shipped.name);
        if (!node || !Drawn(node))
            return std::nullopt;
        seen.stones.push_back({ At(node), node->GetAngleZ(), shipped.angle });
    }
    return seen;
}

std::optional<LightsSeen> SeeLights()
{
    LightsSeen seen;
    std::vector<int> xs, ys;
    for (const ShippedNode& shipped : Shipped("MGLightall").nodes) {
        if (shipped.name.rfind("MGL_Btn_", 0) != 0 || shipped.name.find("reset") != std::string::npos)
            continue;
        Node* button = MapNode(shipped.name);
        Node* lamp = MapNode("t_" + shipped.name + "_Light");
        if (!button || !lamp)
            return std::nullopt;
        LightsSeen::Button b;
        b.at = At(button);
        b.lit = Drawn(lamp);
        seen.buttons.push_back(b);
        xs.push_back(b.at.x);
        ys.push_back(b.at.y);
    }
    // Rows and columns by place.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    for (auto& b : seen.buttons) {
        b.column = int(std::find(xs.begin(), xs.end(), b.at.x) - xs.begin());
        b.row = int(std::find(ys.begin(), ys.end(), b.at.y) - ys.begin());
    }
    return seen;
}

std::optional<PipesSeen> SeePipes()
{
    PipesSeen seen;
    struct Kind {
        const char* suffix;
        unsigned openings; // up 1, right 2, down 4, left 8
        int period;
        bool turnable;
        int role;
    };
    const Kind kinds[] = { { "_Line", 1 | 4, 180, true, PipesSeen::Plain },
        { "_Cross", 15, 90, true, PipesSeen::Plain }, { "_Corner", 1 | 2, 360, true, PipesSeen::Plain },
        { "_Triangle", 1 | 2 | 8, 360, true, PipesSeen::Plain }, { "_TopIn", 4, 0, false, PipesSeen::Drain },
        { "_TopOut", 4, 0, false, PipesSeen::Source }, { "_BottomIn", 1, 0, false, PipesSeen::Drain },
        { "_BottomOut", 1, 0, false, PipesSeen::Source }, { "_LeftIn", 2, 0, false, PipesSeen::Drain },
        { "_LeftOut", 2, 0, false, PipesSeen::Source }, { "_RightIn", 8, 0, false, PipesSeen::Drain },
        { "_RightOut", 8, 0, false, PipesSeen::Source } };
    for (const ShippedNode& shipped : Shipped("MGPipesdoor").nodes) {
        int column = -1, row = -1;
        char rest[64] = {};
        if (std::sscanf(shipped.name.c_str(), "C%dR%d%63s", &column, &row, rest) != 3)
            continue;
        const Kind* kind = nullptr;
        for (const Kind& k : kinds)
            if (std::string(rest) == k.suffix)
                kind = &k;
        if (!kind)
            continue;
        Node* node = MapNode(shipped.name);
        if (!node || !Drawn(node))
            return std::nullopt;
        PipesSeen::Piece piece;
        piece.at = At(node);
        piece.column = column;
        piece.row = row;
        piece.openings = kind->openings;
        piece.angle = Round(node->GetAngleZ());
        piece.goal = Round(shipped.angle);
        piece.period = kind->period;
        piece.turnable = kind->turnable;
        piece.role = kind->role;
        seen.pieces.push_back(piece);
    }
    return seen;
}

std::optional<FountainSeen> SeeFountain()
{
    FountainSeen seen;
    for (int ring = 0; ring < 3; ++ring) {
        Node* node = MapNode("Ring_" + std::to_string(ring));
        if (!node || !Drawn(node))
            return std::nullopt;
        const int angle = Round(node->GetAngleZ()) % 360;
        seen.angles[size_t(ring)] = angle < 0 ? angle + 360 : angle;
        seen.rings[size_t(ring)] = Uncovered(node);
    }
    for (int symbol = 0; symbol < 360; symbol += 60) {
        Node* node = MapNode(std::to_string(symbol));
        if (node && !Drawn(node))
            seen.dark.push_back(symbol);
    }
    return seen;
}

namespace {

// Swap boards: the shipped places of the pieces and what each wants.
std::optional<SwapSeen> SeeSwaps(const std::vector<const ShippedNode*>& pieces,
    const std::function<int(const ShippedNode&)>& wants, const std::function<int(const ShippedNode&, Node*)>& is)
{
    SwapSeen seen;
    for (const ShippedNode* shipped : pieces) {
        seen.places.push_back({ shipped->at, wants(*shipped) });
        seen.holds.push_back(-1);
    }
    for (const ShippedNode* shipped : pieces) {
        Node* node = MapNode(shipped->name);
        if (!node || !Drawn(node))
            return std::nullopt;
        // The nearest place (a gliding piece comes to rest within a few
        // pixels of it).
        const Spot at = At(node);
        size_t nearest = seen.places.size();
        for (size_t i = 0; i < seen.places.size(); ++i)
            if (std::abs(seen.places[i].at.x - at.x) <= 12 && std::abs(seen.places[i].at.y - at.y) <= 12
                && (nearest == seen.places.size()
                    || std::abs(seen.places[i].at.x - at.x) + std::abs(seen.places[i].at.y - at.y)
                        < std::abs(seen.places[nearest].at.x - at.x) + std::abs(seen.places[nearest].at.y - at.y)))
                nearest = i;
        if (nearest < seen.places.size())
            seen.holds[nearest] = is(*shipped, node);
    }
    return seen;
}

} // namespace

std::optional<SwapSeen> SeeBooks()
{
    const ShippedMap& map = Shipped("MGColors");
    std::vector<const ShippedNode*> books;
    std::vector<std::string> colours;
    for (const ShippedNode& shipped : map.nodes)
        if (shipped.name.rfind("Book_", 0) == 0) {
            books.push_back(&shipped);
            if (std::find(colours.begin(), colours.end(), shipped.file) == colours.end())
                colours.push_back(shipped.file);
        }
    auto colourOf = [colours](const std::string& file) {
        return int(std::find(colours.begin(), colours.end(), file) - colours.begin());
    };
    return SeeSwaps(
        books, [&](const ShippedNode& place) { return colourOf(place.file); },
        [&](const ShippedNode&, Node* node) {
            for (size_t c = 0; c < colours.size(); ++c)
                if (Shows(node, colours[c]))
                    return int(c);
            return -1;
        });
}

std::optional<SwapSeen> SeeSumSquare()
{
    std::vector<const ShippedNode*> tiles;
    for (const ShippedNode& shipped : Shipped("MGSumSquare").nodes)
        if (!shipped.name.empty() && std::isdigit(static_cast<unsigned char>(shipped.name[0])))
            tiles.push_back(&shipped);
    auto seen = SeeSwaps(
        tiles, [](const ShippedNode& place) { return std::atoi(place.name.c_str()); },
        [](const ShippedNode& tile, Node*) { return std::atoi(tile.name.c_str()); });
    if (!seen || tiles.empty())
        return seen;
    // The four quarters of the board: each side of its middle.
    int left = tiles[0]->at.x, right = left, top = tiles[0]->at.y, bottom = top;
    for (const ShippedNode* tile : tiles) {
        left = std::min(left, tile->at.x);
        right = std::max(right, tile->at.x);
        top = std::min(top, tile->at.y);
        bottom = std::max(bottom, tile->at.y);
    }
    for (const auto& place : seen->places)
        seen->quarter.push_back((place.at.x * 2 > left + right ? 1 : 0) + (place.at.y * 2 > top + bottom ? 2 : 0));
    seen->quarterSum = 34;
    return seen;
}

std::optional<ValvesSeen> SeeValves()
{
    const ShippedMap& map = Shipped("MGValves");
    ValvesSeen seen;
    for (int v = 0; v < 3; ++v) {
        const std::string valve = "MGValves_Valve" + std::to_string(v + 1) + "_";
        int position = -1;
        for (int k = 0; k < 4; ++k) {
            if (Drawn(MapNode(valve + std::to_string(k + 1))))
                position = k;
            seen.pressures[size_t(v)][size_t(k)] = ShippedSetting(valve + std::to_string(k + 1), 0);
        }
        const ShippedNode* first = map.Find(valve + "1");
        if (position < 0 || !first)
            return std::nullopt;
        seen.positions[size_t(v)] = position;
        seen.valves[size_t(v)] = first->at;
    }
    const ShippedNode* lever = map.Find("MGValves_Lever_1");
    if (!lever)
        return std::nullopt;
    seen.lever = lever->at;
    return seen;
}

std::optional<CodeSeen> SeeCode()
{
    const ShippedMap& map = Shipped("MGCode");
    CodeSeen seen;
    const char* columns[] = { "L", "C", "R" };
    int wheel = 0;
    for (const auto& element : map.mg) {
        if (element.name != "wheel")
            continue;
        const std::string name = "Code_Wheel_" + std::to_string(++wheel);
        const ShippedNode* strip = map.Find(name);
        const ShippedNode* back = wheel <= 3 ? map.Find(std::string("Code_Arrow_T") + columns[wheel - 1]) : nullptr;
        const ShippedNode* on = wheel <= 3 ? map.Find(std::string("Code_Arrow_B") + columns[wheel - 1]) : nullptr;
        Node* node = MapNode(name);
        if (!strip || !back || !on || !node || node->GetHeight() <= 0)
            return std::nullopt;
        // The strip of nine digits stands one digit's height lower per
        // digit on from 1.
        const float step = float(node->GetHeight()) / 9.0f;
        int digit = Round((node->GetPosY() - float(strip->at.y)) / step) % 9;
        digit = (digit + 9) % 9 + 1;
        CodeSeen::Wheel w;
        w.digit = digit;
        w.right = std::atoi(element.Attribute("right_position").c_str());
        w.back = back->at;
        w.on = on->at;
        w.window = { strip->at.x, (back->at.y + on->at.y) / 2 };
        seen.wheels.push_back(w);
    }
    return seen;
}

std::optional<BalanceSeen> SeeBalance()
{
    BalanceSeen seen;
    for (const ShippedNode& shipped : Shipped("MGLogic").nodes) {
        if (shipped.name.rfind("Stage_", 0) != 0)
            continue;
        Node* node = MapNode(shipped.name);
        if (!node || !Drawn(node))
            return std::nullopt;
        BalanceSeen::Coin coin;
        coin.at = At(node);
        coin.weighing = NumberAfter(shipped.name, "Stage_");
        coin.side = shipped.name.find("_DR_") != std::string::npos ? 1 : 0;
        seen.coins.push_back(coin);
    }
    Node* left = MapNode("t_CollisionL");
    Node* right = MapNode("t_CollisionR");
    if (!left || !right)
        return std::nullopt;
    seen.pans = { At(left), At(right) };
    return seen;
}

std::optional<LensSeen> SeeLens()
{
    LensSeen seen;
    for (const ShippedNode& shipped : Shipped("MGLens").nodes) {
        if (shipped.name.rfind("Lens_", 0) != 0)
            continue;
        Node* node = MapNode(shipped.name);
        if (!node)
            return std::nullopt;
        if (Drawn(node))
            seen.pieces.push_back({ At(node), node->GetAngleZ(), shipped.at });
    }
    return seen;
}

std::optional<PentaminoSeen> SeePentamino()
{
    const ShippedMap& map = Shipped("MGPentamino");
    PentaminoSeen seen;
    int number = 0;
    for (const auto& element : map.mg) {
        if (element.name != "figure")
            continue;
        const std::string name = "MGP_Penta_" + std::to_string(++number);
        Node* node = MapNode(name + "_item");
        if (!Drawn(node))
            node = MapNode(name);
        if (!node || !Drawn(node) || !node->GetSurface())
            return std::nullopt;
        PentaminoSeen::Figure figure;
        figure.at = At(node);
        figure.goal = { std::atoi(element.Attribute("right_x").c_str()), std::atoi(element.Attribute("right_y").c_str()) };
        // The grab: the first point of the picture well inside a cell.
        const ENG_Surface* picture = node->GetSurface();
        bool found = false;
        for (int y = 0; y < picture->Height() && !found; y += 2)
            for (int x = 0; x < picture->Width() && !found; x += 2) {
                bool inside = true;
                for (int dy = 0; dy <= 16 && inside; dy += 4)
                    for (int dx = 0; dx <= 16 && inside; dx += 4)
                        inside = !picture->IsTransparentAt(x + dx, y + dy, true);
                if (inside) {
                    figure.grab = { x + 8, y + 8 };
                    found = true;
                }
            }
        if (!found)
            return std::nullopt;
        seen.figures.push_back(figure);
    }
    return seen;
}

std::optional<RaysSeen> SeeRays()
{
    const ShippedMap& map = Shipped("MGRaysropes");
    const ShippedNode* lens = map.Find("Lens");
    const ShippedNode* lit = map.Find("Lens_light");
    const ShippedNode* ray = map.Find("Ray");
    const ShippedNode* moving = map.Find("Lens_move");
    if (!lens || !lit || !ray || !moving)
        return std::nullopt;
    RaysSeen seen;
    std::vector<Spot> targets;
    for (Node* node : LevelNodes()) {
        if (!Drawn(node))
            continue;
        if (Shows(node, moving->file)) {
            seen.lenses.push_back(At(node));
        } else if (Shows(node, lens->file) || Shows(node, lit->file)) {
            targets.push_back(At(node));
        } else if (Shows(node, ray->file)) {
            const double a = double(node->GetAngleZ()) * kPi / 180.0;
            const double length = node->entity.regionHeight > 0 ? node->entity.regionHeight : node->GetHeight();
            const Spot from = At(node);
            seen.rays.push_back({ from,
                Spot { int(std::lround(from.x - length * std::sin(a))), int(std::lround(from.y + length * std::cos(a))) } });
        }
    }
    // The round whose targets these are.
    auto points = [](const std::string& text) {
        std::vector<Spot> list;
        std::istringstream in(text);
        for (std::string pair; std::getline(in, pair, ';');) {
            Spot s;
            if (std::sscanf(pair.c_str(), "%d,%d", &s.x, &s.y) == 2)
                list.push_back(s);
        }
        return list;
    };
    std::vector<Spot> rays;
    int rounds = 0, round = -1;
    for (size_t i = 0; i < map.mg.size(); ++i) {
        if (map.mg[i].name != "round")
            continue;
        ++rounds;
        std::vector<Spot> lenses;
        std::vector<Spot> ends;
        for (size_t j = i + 1; j < map.mg.size() && map.mg[j].name != "round"; ++j) {
            if (map.mg[j].name == "lenses")
                lenses = points(map.mg[j].Attribute("coordinates"));
            if (map.mg[j].name == "rays")
                ends = points(map.mg[j].Attribute("coordinates"));
        }
        bool same = lenses.size() == targets.size() && !targets.empty();
        for (const Spot& t : targets)
            same = same && std::any_of(lenses.begin(), lenses.end(), [&](Spot s) {
                return std::abs(s.x - t.x) <= 6 && std::abs(s.y - t.y) <= 6;
            });
        if (same) {
            rays = ends;
            round = rounds;
        }
    }
    if (rays.empty())
        return std::nullopt;
    seen.lastRound = round == rounds;
    for (size_t i = 0; i + 1 < rays.size(); i += 2)
        seen.solution.push_back({ rays[i], rays[i + 1] });
    if (std::getenv("TV_E2E_TRACE")) {
        std::string text = "trace: rays round " + std::to_string(round) + " lenses";
        for (Spot s : seen.lenses)
            text += " " + std::to_string(s.x) + "," + std::to_string(s.y);
        text += " rays";
        for (const auto& r : seen.rays)
            text += " " + std::to_string(r[0].x) + "," + std::to_string(r[0].y) + "-" + std::to_string(r[1].x) + ","
                + std::to_string(r[1].y);
        LogLine(text);
    }
    return seen;
}

std::optional<CogwheelSeen> SeeCogwheel()
{
    const ShippedMap& map = Shipped("MGCogwheel");
    const ShippedNode* cell = map.Find("CW_Cell");
    Node* cellTemplate = MapNode("CW_Cell");
    if (!cell || !cellTemplate || cellTemplate->GetHeight() <= 0)
        return std::nullopt;
    CogwheelSeen seen;
    for (const auto& element : map.mg)
        if (element.name == "row") {
            ++seen.rows;
            seen.columns = std::max(seen.columns, int(element.Attribute("elements").size()));
        }
    seen.origin = cell->at;
    seen.pitch = cellTemplate->GetHeight();
    // The pictures shown at each place.
    const char* names[] = { "CW_Cell", "CW_Cell_Static", "CW_Cell_Hole", "t_CW_Cog", "t_CW_Cog_Start", "t_CW_Cog_End" };
    std::vector<int> shown(size_t(seen.rows * seen.columns), 0);
    for (Node* node : LevelNodes()) {
        if (!Drawn(node))
            continue;
        for (int k = 0; k < 6; ++k) {
            const ShippedNode* templ = map.Find(names[k]);
            if (!templ || !Shows(node, templ->file))
                continue;
            const int c = Round((node->GetPosX() - float(seen.origin.x)) / float(seen.pitch));
            const int r = Round((node->GetPosY() - float(seen.origin.y)) / float(seen.pitch));
            if (r >= 0 && c >= 0 && r < seen.rows && c < seen.columns)
                shown[size_t(r * seen.columns + c)] |= 1 << k;
        }
    }
    for (int bits : shown) {
        int type = CogwheelSeen::None;
        if (bits & 4)
            type = CogwheelSeen::Hole;
        else if (bits & 16)
            type = CogwheelSeen::Driver;
        else if (bits & 32)
            type = CogwheelSeen::Target;
        else if (bits & 8)
            type = (bits & 2) ? CogwheelSeen::FixedCog : CogwheelSeen::MovableCog;
        else if (bits & 2)
            type = CogwheelSeen::Fixed;
        else if (bits & 1)
            type = CogwheelSeen::Plain;
        seen.types.push_back(type);
    }
    return seen;
}

std::optional<FullboardSeen> SeeFullboard()
{
    const ShippedMap& map = Shipped("MGFullboard");
    const ShippedNode* cell = map.Find("MGF_Cell");
    const ShippedNode* gear = map.Find("t_MGF_Gear");
    const ShippedNode* reset = map.Find("MGF_Reset");
    Node* cellTemplate = MapNode("MGF_Cell");
    if (!cell || !gear || !reset || !cellTemplate || cellTemplate->GetWidth() <= 0)
        return std::nullopt;
    FullboardSeen seen;
    seen.reset = reset->at;
    const int w = cellTemplate->GetWidth(), h = cellTemplate->GetHeight();
    int r = 0;
    for (const auto& element : map.mg) {
        if (element.name != "row" || r >= 5)
            continue;
        const std::string row = element.Attribute("elements");
        for (int c = 0; c < 5; ++c) {
            seen.cells[size_t(r)][size_t(c)] = c < int(row.size()) && row[size_t(c)] > '0' && row[size_t(c)] <= '9';
            seen.places[size_t(r)][size_t(c)] = { cell->at.x + c * w, cell->at.y + r * h };
        }
        ++r;
    }
    auto placeOf = [&](Node* node, int& row, int& column) {
        column = Round((node->GetPosX() - float(cell->at.x)) / float(w));
        row = Round((node->GetPosY() - float(cell->at.y)) / float(h));
        return row >= 0 && column >= 0 && row < 5 && column < 5;
    };
    // The gear and the faint gears it leaves on every stone it left.
    for (Node* node : LevelNodes()) {
        int row = 0, column = 0;
        if (!Drawn(node) || !Shows(node, gear->file) || !placeOf(node, row, column))
            continue;
        if (seen.cells[size_t(row)][size_t(column)] == FullboardSeen::Open)
            seen.cells[size_t(row)][size_t(column)] = FullboardSeen::Covered;
        if (node->name == "t_MGF_Gear") {
            seen.gearRow = row;
            seen.gearColumn = column;
        }
    }
    if (std::getenv("TV_E2E_TRACE")) {
        std::string text = "trace: floor gear " + std::to_string(seen.gearRow) + "," + std::to_string(seen.gearColumn);
        for (const auto& row : seen.cells) {
            text += " ";
            for (int cell : row)
                text += std::to_string(cell);
        }
        LogLine(text);
    }
    return seen;
}

std::optional<BlocksSeen> SeeBlocks()
{
    BlocksSeen seen;
    struct Shipment {
        const ShippedNode* node;
        BlocksSeen::Crate crate;
    };
    std::vector<Shipment> shipped;
    for (const ShippedNode& node : Shipped("MGBlocks").nodes) {
        // "<word>_<H|V>_<column>_<row>_<length>[_key]"
        std::vector<std::string> parts;
        std::istringstream in(node.name);
        for (std::string part; std::getline(in, part, '_');)
            parts.push_back(part);
        if (parts.size() < 5 || (parts[1] != "H" && parts[1] != "V") || node.name.rfind("t_", 0) == 0)
            continue;
        BlocksSeen::Crate crate;
        crate.vertical = parts[1] == "V";
        crate.column = std::atoi(parts[2].c_str());
        crate.row = std::atoi(parts[3].c_str());
        crate.length = std::atoi(parts[4].c_str());
        crate.key = parts.size() > 5 && parts[5] == "key";
        shipped.push_back({ &node, crate });
    }
    if (shipped.empty())
        return std::nullopt;
    // The floor's corner: each crate's shipped centre less its cells'
    // centre (the smallest where they disagree).
    const int cell = seen.cell, half = cell / 2;
    int ox = 0, oy = 0;
    bool first = true;
    for (const auto& [node, crate] : shipped) {
        const int cx = crate.column * cell + (crate.vertical ? half : crate.length * half);
        const int cy = crate.row * cell + (crate.vertical ? crate.length * half : half);
        ox = first ? node->at.x - cx : std::min(ox, node->at.x - cx);
        oy = first ? node->at.y - cy : std::min(oy, node->at.y - cy);
        first = false;
    }
    for (auto& [node, crate] : shipped) {
        Node* live = MapNode(node->name);
        if (!live || !Drawn(live))
            return std::nullopt;
        crate.at = At(live);
        if (crate.vertical)
            crate.row = Round(float(crate.at.y - oy - crate.length * half) / float(cell));
        else
            crate.column = Round(float(crate.at.x - ox - crate.length * half) / float(cell));
        seen.crates.push_back(crate);
    }
    return seen;
}

MicrobesSeen SeeMicrobes()
{
    const ShippedMap& map = Shipped("MGCatch");
    MicrobesSeen seen;
    if (const ShippedNode* view = map.Find("t_MGM_Ocular"))
        seen.view = view->at;
    // The pictures of each glass's good microbe: "MGM_Microb_<glass>_<frame>".
    std::vector<std::pair<std::string, int>> pictures;
    for (const ShippedNode& node : map.nodes)
        if (node.name.rfind("MGM_Microb_", 0) == 0 && node.name.size() > 11
            && std::isdigit(static_cast<unsigned char>(node.name[11])))
            pictures.emplace_back(node.file, std::atoi(node.name.c_str() + 11));
    for (Node* node : LevelNodes()) {
        if (!Drawn(node))
            continue;
        const Spot at = At(node);
        // The glasses show their own microbe inside; those in the view fly
        // (near its rim the ocular's ring covers them).
        if (std::hypot(at.x - seen.view.x, at.y - seen.view.y) > 170)
            continue;
        for (const auto& [file, glass] : pictures)
            if (Shows(node, file) && Drawn(MapNode("MGM_Glass_Open_" + std::to_string(glass)))) {
                seen.good.push_back({ at, glass });
                break;
            }
    }
    return seen;
}

} // namespace e2e
