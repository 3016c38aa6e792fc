#include "dxf/layers.h"

#include "dxf/addressslot.h"
#include "dxf/colors.h"

#include <QHash>

#include <array>
#include <cstdlib>
#include <utility>

namespace dxf {

namespace {

const QString& byLayer()
{
    static const QString name = QStringLiteral("BYLAYER");
    return name;
}

// Pen styles of linetype names, memoised for one pass over the drawable
// arrays: by the address of the name's characters first, then by the name.
// The recent names stand in a small open table (linear probing), so that two
// names whose addresses share a slot do not push each other out record after
// record; a full table starts again empty.
class AttributeCache {
public:
    explicit AttributeCache(const DxfStore& s) : s_(s) {}

    TPenStyle penStyle(const QString& ltype, const QString& layer)
    {
        return penStyleOnLayer(ltype, [&] { return LayerIndex(s_, layer); });
    }

    // The same, with the layer's index in Layers (-1: none) given by
    // layerIndex() when the linetype is BYLAYER.
    template <class LayerIndexOf>
    TPenStyle penStyleOnLayer(const QString& ltype, LayerIndexOf layerIndex)
    {
        const Linetype& own = linetype(ltype);
        if (!own.byLayer)
            return own.style;
        if (s_.Layers.empty())
            return linetype(byLayer()).style;
        const int i = layerIndex();
        return linetype(i < 0 ? byLayer() : s_.Layers[size_t(i)].ltype).style;
    }

private:
    struct Linetype {
        QString name;      // held, so that its address stays its own
        bool byLayer = false;
        TPenStyle style = psSolid;
        bool known = false;
    };

    const Linetype& linetype(const QString& name)
    {
        // The table is never full, so the probe ends at the name or a free entry.
        for (size_t slot = slotOfAddress(name.constData(), kRecent);;
             slot = (slot + 1) & (kRecent - 1)) {
            Linetype& recent = recent_[slot];
            if (!recent.known)
                return learn(recent, name);
            if (sameData(recent.name, name))
                return recent;
        }
    }

    // Fills a free entry with name; a table that would be more than three
    // quarters full is emptied first (the entry is then that of name's slot).
    Linetype& learn(Linetype& entry, const QString& name)
    {
        Linetype* target = &entry;
        if (++used_ > kRecent * 3 / 4) {
            for (Linetype& recent : recent_)
                recent = Linetype();
            used_ = 1;
            target = &recent_[slotOfAddress(name.constData(), kRecent)];
        }
        auto it = style_.constFind(name);
        if (it == style_.constEnd())
            it = style_.insert(name, LinetypeToPenStyle(name));
        target->name = name;
        target->byLayer = name.isEmpty() || name == byLayer();
        target->style = *it;
        target->known = true;
        return *target;
    }

    static constexpr size_t kRecent = 64;
    const DxfStore& s_;
    QHash<QString, TPenStyle> style_;
    std::array<Linetype, kRecent> recent_;
    size_t used_ = 0;
};

} // namespace

// Its own layer lookups rather than the store's, which change as they
// answer: passes over different records may then run at once on different
// threads.
class DrawAttributes::Cache : public AttributeCache {
public:
    using AttributeCache::AttributeCache;
    LayerNames layers;
};

DrawAttributes::DrawAttributes(const DxfStore& s) : s_(s), cache_(std::make_unique<Cache>(s)) {}

DrawAttributes::~DrawAttributes() = default;

template <class Record>
int DrawAttributes::applyPen(Record& r)
{
    const int layer = cache_->layers.find(s_.Layers, r.layer);
    r.PenColor = AciToColor(std::abs(r.color));
    r.PenStyle = cache_->penStyleOnLayer(r.ltype, [layer] { return layer; });
    r.layindex = Integer(layer);
    return layer;
}

template int DrawAttributes::applyPen(TAcadLineBlk&);
template int DrawAttributes::applyPen(TArcBlk&);
template int DrawAttributes::applyPen(TCircleBlk&);

int DrawAttributes::apply(TTextBlk& t)
{
    const int layer = cache_->layers.find(s_.Layers, t.layer);
    t.PenColor = AciToColor(std::abs(t.color));
    t.layindex = Integer(layer);
    return layer;
}

int LayerIndex(const DxfStore& s, const QString& name) { return s.layerNames.find(s.Layers, name); }

void RenameLayer(DxfStore& s, size_t index, const QString& name)
{
    const QString oldName = std::exchange(s.Layers[index].Name, name);
    s.layerNames.renamed(s.Layers, index, oldName);
}

bool LayerVisibleAt(const DxfStore& s, int index)
{
    if (index < 0 || size_t(index) >= s.Layers.size())
        return true;
    return s.Layers[size_t(index)].visible;
}

bool LayerVisible(const DxfStore& s, const QString& name)
{
    return LayerVisibleAt(s, LayerIndex(s, name));
}

void SetLayerVisible(DxfStore& s, const QString& name, bool visible)
{
    const int i = LayerIndex(s, name);
    if (i >= 0)
        s.Layers[size_t(i)].visible = visible;
}

SmallInt LayerColor(DxfStore& s, const QString& name)
{
    const int i = LayerIndex(s, name);
    if (i >= 0)
        return s.Layers[size_t(i)].color;
    TLayer& layer = s.Layers.emplace_back();
    layer.Name = name;
    return layer.color;
}

TPenStyle EntityPenStyle(const DxfStore& s, const QString& ltype, const QString& layer)
{
    AttributeCache cache(s);
    return cache.penStyle(ltype, layer);
}

void ApplyDrawAttributes(DxfStore& s)
{
    DrawAttributes attributes(s);
    for (TAcadLineBlk& r : s.DrawLines)
        attributes.apply(r);
    for (TArcBlk& r : s.DrawArcs)
        attributes.apply(r);
    for (TCircleBlk& r : s.DrawCircles)
        attributes.apply(r);
    for (TTextBlk& t : s.DrawTexts)
        attributes.apply(t);
}

} // namespace dxf
