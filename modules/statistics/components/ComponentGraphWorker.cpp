#include "modules/statistics/components/ComponentGraphWorker.h"

#include "structure/grid/VG.h"

#include <algorithm>
#include <utility>

namespace tessaro {

bool AssignVisitor::claim(int x, int y, int z) const
{
    const std::uint8_t c = window->colour(x, y, z);
    if (c != colour)
        return false;
    if (visited) {
        const std::uint64_t i = (static_cast<std::uint64_t>(z) * static_cast<std::uint64_t>(window->ny) +
                                 static_cast<std::uint64_t>(y)) *
                                    static_cast<std::uint64_t>(window->nx) +
                                static_cast<std::uint64_t>(x);
        std::uint64_t& word = (*visited)[i >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (i & 63);
        if (word & bit)
            return false;
        word |= bit;
    }
    if (target) {
        if (target->get(x, y, z) == value)
            return false;
        target->set(x, y, z, value);
    } else {
        if (!visited && c == value)
            return false;
        window->setMaterial(x, y, z, value);
    }
    return true;
}

ComponentGraph::Worker::Worker(const ComponentGraph& graph, bool countContacts)
    : m_graph(&graph),
      m_nx(graph.window().nx),
      m_ny(graph.window().ny),
      m_nz(static_cast<std::uint32_t>(graph.window().nz)),
      m_countContacts(countContacts)
{
}

void ComponentGraph::Worker::loadSlice(int z)
{
    const SourceWindow& w = m_graph->window();
    m_rowBuffer.resize(static_cast<std::size_t>(m_nx));
    for (int y = 0; y < m_ny; ++y) {
        w.readColourRow(0, m_nx, y, z, m_rowBuffer.data());
        SliceCell* row = m_currentSlice.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nx);
        for (int x = 0; x < m_nx; ++x)
            row[x] = SliceCell{-1, m_rowBuffer[static_cast<std::size_t>(x)]};
    }
}

void ComponentGraph::Worker::labelSlices(int zFirst, int zLast)
{
    m_zFirst = zFirst;
    m_zLast = zLast;
    const std::size_t cells = static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_ny);
    m_previousSlice.assign(cells, SliceCell{});
    m_currentSlice.assign(cells, SliceCell{});
    std::vector<std::uint32_t> seeds;
    for (int z = zFirst; z <= zLast; ++z) {
        std::swap(m_previousSlice, m_currentSlice);
        loadSlice(z);
        if (z > zFirst)
            linkToPreviousSlice(m_currentSlice.data(), m_previousSlice.data());

        seeds.clear();
        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x) {
                const SliceCell& cell = m_currentSlice[static_cast<std::size_t>(y) * m_nx + x];
                if (cell.label != -1 && m_graph->isSelected(cell.colour))
                    seeds.push_back(static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16));
            }
        for (std::uint32_t s : seeds)
            fillSlice(static_cast<int>(s & 0xFFFF), static_cast<int>(s >> 16), z);

        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x) {
                SliceCell& cell = m_currentSlice[static_cast<std::size_t>(y) * m_nx + x];
                if (cell.label != -1 || !m_graph->isSelected(cell.colour))
                    continue;
                Component record;
                record.seed = record.min = record.max = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                                         static_cast<std::uint16_t>(z)};
                cell.label = static_cast<std::int32_t>(m_components.size());
                m_components.push_back(std::move(record));
                fillSlice(x, y, z);
            }

        if (m_countContacts) {
            countSliceContacts(m_currentSlice.data());
            if (z > zFirst)
                countContactsBetweenSlices(m_currentSlice.data(), m_previousSlice.data());
        }
        if (z == zFirst)
            m_firstSlice = m_currentSlice;
    }
}

void ComponentGraph::Worker::fillSlice(int x0, int y0, int z)
{
    const std::int32_t* xt = m_graph->xTable().data();
    const std::int32_t* yt = m_graph->yTable().data();
    const bool faceOnly = m_graph->connectivity() == 0;
    const SliceCell& start = m_currentSlice[static_cast<std::size_t>(y0) * m_nx + x0];
    const std::int32_t label = start.label;
    const std::uint8_t colour = start.colour;
    const std::uint16_t zz = static_cast<std::uint16_t>(z);

    m_fillStack.clear();
    m_fillStack.push_back(static_cast<std::uint32_t>(x0) | (static_cast<std::uint32_t>(y0) << 16));
    while (!m_fillStack.empty()) {
        const std::uint32_t packed = m_fillStack.back();
        m_fillStack.pop_back();
        const int x = static_cast<int>(packed & 0xFFFF);
        const int y = static_cast<int>(packed >> 16);
        {
            Component& r = m_components[static_cast<std::size_t>(label)];
            const std::array<std::uint16_t, 3> p = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), zz};
            for (int a = 0; a < 3; ++a) {
                r.min[a] = std::min(r.min[a], p[a]);
                r.max[a] = std::max(r.max[a], p[a]);
            }
            ++r.volume;
        }
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (faceOnly && dx != 0 && dy != 0)
                    continue;
                const std::int32_t ex = xt[x + dx + 1];
                const std::int32_t ey = yt[y + dy + 1];
                if ((ex | ey) & 1)
                    continue;
                const int nxp = ex >> 2;
                const int nyp = ey >> 2;
                SliceCell& n = m_currentSlice[static_cast<std::size_t>(nyp) * m_nx + nxp];
                if (n.colour != colour)
                    continue;
                Component& r = m_components[static_cast<std::size_t>(label)];
                if (ex & 2)
                    r.wrapsX = true;
                if (ey & 2)
                    r.wrapsY = true;
                if (n.label == -1) {
                    n.label = label;
                    m_fillStack.push_back(static_cast<std::uint32_t>(nxp) | (static_cast<std::uint32_t>(nyp) << 16));
                } else if (n.label != label) {
                    unite(label, n.label);
                }
            }
    }
}

// Iterative, so long parent chains cannot exhaust the stack; every record on
// the path ends up pointing at the root.
std::int32_t ComponentGraph::Worker::find(std::int32_t i)
{
    std::int32_t root = i;
    while (m_components[static_cast<std::size_t>(root)].parent != -1)
        root = m_components[static_cast<std::size_t>(root)].parent;
    while (i != root) {
        std::int32_t& parent = m_components[static_cast<std::size_t>(i)].parent;
        const std::int32_t next = parent;
        if (next != root)
            parent = root;
        i = next;
    }
    return root;
}

void ComponentGraph::Worker::unite(std::int32_t a, std::int32_t b)
{
    if (a == b)
        return;
    const std::int32_t ra = find(a);
    const std::int32_t rb = find(b);
    if (ra != rb)
        m_components[static_cast<std::size_t>(rb)].parent = ra;
}

void ComponentGraph::Worker::addContact(std::int32_t a, std::int32_t b, std::int32_t count)
{
    m_contacts[(static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b)] +=
        count;
}

template <class Step>
void ComponentGraph::Worker::slicePass(SliceCell* first, SliceCell* partner, const std::vector<Offset>& border,
                                       const std::vector<Offset>& interior, Step step)
{
    const std::int32_t* xt = m_graph->xTable().data();
    const std::int32_t* yt = m_graph->yTable().data();
    for (const auto& cell : m_graph->borderCells()) {
        const int x = cell[0];
        const int y = cell[1];
        SliceCell& c = first[static_cast<std::size_t>(y) * m_nx + x];
        for (const Offset& o : border) {
            const std::int32_t ex = xt[x + o.dx + 1];
            const std::int32_t ey = yt[y + o.dy + 1];
            if ((ex | ey) & 1)
                continue;
            SliceCell& p = partner[static_cast<std::size_t>(ey >> 2) * m_nx + static_cast<std::size_t>(ex >> 2)];
            step(c, p, (ex & 2) != 0, (ey & 2) != 0);
        }
    }
    std::vector<std::ptrdiff_t> shifts;
    for (const Offset& o : interior)
        shifts.push_back(static_cast<std::ptrdiff_t>(o.dy) * m_nx + o.dx);
    for (int y = 1; y < m_ny - 1; ++y)
        for (int x = 1; x < m_nx - 1; ++x) {
            const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(y) * m_nx + x;
            for (std::ptrdiff_t s : shifts)
                step(first[i], partner[i + s], false, false);
        }
}

// In-plane offsets towards the partner slice: with the slice's own 4 or 8
// neighbours they make up the 6-, 18- and 26-neighbourhoods.
const std::vector<ComponentGraph::Worker::Offset>& ComponentGraph::Worker::twoSliceOffsets(int connectivity,
                                                                                          bool borderPass)
{
    static const std::vector<Offset> border[3] = {
        {{0, 0}},
        {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}},
        {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}};
    static const std::vector<Offset> interior[3] = {
        {{0, 0}},
        {{0, 0}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}},
        {{0, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}}};
    return borderPass ? border[connectivity] : interior[connectivity];
}

void ComponentGraph::Worker::linkToPreviousSlice(SliceCell* current, SliceCell* previous)
{
    const int k = m_graph->connectivity();
    if (k < 0 || k > 2)
        return;
    slicePass(current, previous, twoSliceOffsets(k, true), twoSliceOffsets(k, false),
              [this](SliceCell& c, SliceCell& p, bool cx, bool cy) {
        if (!m_graph->isSelected(c.colour) || p.label == -1 || p.colour != c.colour)
            return;
        if (c.label == -1)
            c.label = p.label;
        else
            unite(c.label, p.label);
        Component& r = m_components[static_cast<std::size_t>(c.label)];
        r.wrapsX = r.wrapsX || cx;
        r.wrapsY = r.wrapsY || cy;
    });
}

void ComponentGraph::Worker::countSliceContacts(SliceCell* current)
{
    static const std::vector<Offset> border6 = {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}};
    static const std::vector<Offset> interior6 = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    static const std::vector<Offset> border26 = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0},
                                                 {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    static const std::vector<Offset> interior26 = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const int k = m_graph->connectivity();
    if (k < 0 || k > 2)
        return;
    slicePass(current, current, k == 0 ? border6 : border26, k == 0 ? interior6 : interior26,
              [this](SliceCell& c, SliceCell& p, bool, bool) {
                  if (c.label != -1 && p.label != -1 && c.label != p.label)
                      addContact(c.label, p.label);
              });
}

void ComponentGraph::Worker::countContactsBetweenSlices(SliceCell* current, SliceCell* previous)
{
    const int k = m_graph->connectivity();
    if (k < 0 || k > 2)
        return;
    slicePass(current, previous, twoSliceOffsets(k, true), twoSliceOffsets(k, false),
              [this](SliceCell& c, SliceCell& p, bool, bool) {
        if (c.label != -1 && p.label != -1 && c.label != p.label) {
            addContact(c.label, p.label);
            addContact(p.label, c.label);
        }
    });
}

void ComponentGraph::Worker::joinSlices(SliceCell* current, SliceCell* previous, bool acrossZ)
{
    const int k = m_graph->connectivity();
    if (k < 0 || k > 2)
        return;
    slicePass(current, previous, twoSliceOffsets(k, true), twoSliceOffsets(k, false),
              [this, acrossZ](SliceCell& c, SliceCell& p, bool cx, bool cy) {
        if (c.label == -1 || p.label == -1)
            return;
        if (c.colour == p.colour) {
            unite(c.label, p.label);
            Component& r = m_components[static_cast<std::size_t>(c.label)];
            r.wrapsX = r.wrapsX || cx;
            r.wrapsY = r.wrapsY || cy;
            r.wrapsZ = r.wrapsZ || acrossZ;
        }
        if (m_countContacts) {
            addContact(c.label, p.label);
            addContact(p.label, c.label);
        }
    });
}

void ComponentGraph::Worker::joinWorkerSlices(SliceCell* current, SliceCell* previous)
{
    joinSlices(current, previous, false);
}

void ComponentGraph::Worker::joinAcrossPeriodicZ(SliceCell* current, SliceCell* previous)
{
    joinSlices(current, previous, true);
}

void ComponentGraph::Worker::merge(Worker& next)
{
    const std::int32_t k = static_cast<std::int32_t>(m_components.size());
    m_components.reserve(m_components.size() + next.m_components.size());
    for (Component& r : next.m_components) {
        if (r.parent != -1)
            r.parent += k;
        m_components.push_back(std::move(r));
    }
    next.m_components.clear();
    if (m_countContacts)
        for (const auto& [key, count] : next.m_contacts)
            addContact(static_cast<std::int32_t>(key >> 32) + k, static_cast<std::int32_t>(key & 0xFFFFFFFFu) + k,
                       count);
    next.m_contacts.clear();
    for (auto* plane : {&next.m_firstSlice, &next.m_currentSlice})
        for (SliceCell& cell : *plane)
            if (cell.label != -1)
                cell.label += k;
    joinWorkerSlices(next.m_firstSlice.data(), m_currentSlice.data());
    m_currentSlice = next.m_currentSlice;
    m_zLast = next.m_zLast;
}

void ComponentGraph::Worker::compact()
{
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        if (m_components[i].parent == -1)
            continue;
        const std::int32_t r = find(static_cast<std::int32_t>(i));
        m_components[i].parent = r;
        const Component& c = m_components[i];
        Component& root = m_components[static_cast<std::size_t>(r)];
        root.volume += c.volume;
        for (int a = 0; a < 3; ++a) {
            root.min[a] = std::min(root.min[a], c.min[a]);
            root.max[a] = std::max(root.max[a], c.max[a]);
        }
        root.wrapsX = root.wrapsX || c.wrapsX;
        root.wrapsY = root.wrapsY || c.wrapsY;
        root.wrapsZ = root.wrapsZ || c.wrapsZ;
    }
    std::vector<std::int32_t> newIndex(m_components.size(), -1);
    std::vector<Component> roots;
    for (std::size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].parent == -1) {
            newIndex[i] = static_cast<std::int32_t>(roots.size());
            roots.push_back(std::move(m_components[i]));
        }
    if (m_countContacts) {
        auto rootOf = [this](std::int32_t i) {
            const std::int32_t p = m_components[static_cast<std::size_t>(i)].parent;
            return p == -1 ? i : p;
        };
        std::unordered_map<std::uint64_t, std::int32_t> compacted;
        for (const auto& [key, count] : m_contacts) {
            const std::int32_t a = newIndex[static_cast<std::size_t>(rootOf(static_cast<std::int32_t>(key >> 32)))];
            const std::int32_t b =
                newIndex[static_cast<std::size_t>(rootOf(static_cast<std::int32_t>(key & 0xFFFFFFFFu)))];
            if (a != b)
                compacted[(static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
                          static_cast<std::uint32_t>(b)] += count;
        }
        m_contacts = std::move(compacted);
    }
    m_components = std::move(roots);
}

std::vector<ComponentGraph::Component> ComponentGraph::Worker::finish(std::uint64_t* memoryEstimate)
{
    if (memoryEstimate)
        *memoryEstimate = 32u * static_cast<std::uint64_t>(m_contacts.size()) +
                          112u * static_cast<std::uint64_t>(m_components.size());
    if (m_graph->isPeriodic(2))
        joinAcrossPeriodicZ(m_firstSlice.data(), m_currentSlice.data());
    compact();
    for (Component& c : m_components)
        c.neighbours.clear();
    if (m_countContacts)
        for (const auto& [key, count] : m_contacts)
            m_components[static_cast<std::size_t>(key >> 32)]
                .neighbours[static_cast<std::int32_t>(key & 0xFFFFFFFFu)] += count;
    const SourceWindow& w = m_graph->window();
    for (Component& c : m_components)
        c.colour = w.colourMap[w.material(c.seed[0], c.seed[1], c.seed[2])];
    return std::move(m_components);
}

}  // namespace tessaro
