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
class AttributeCache {
public:
    explicit AttributeCache(const DxfStore& s) : s_(s) {}

    TPenStyle penStyle(const QString& ltype, const QString& layer)
    {
        const Linetype& own = linetype(ltype);
        if (!own.byLayer)
            return own.style;
        if (s_.Layers.empty())
            return linetype(byLayer()).style;
        const int i = LayerIndex(s_, layer);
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
        Linetype& recent = recent_[slotOfAddress(name.constData(), kRecent)];
        if (recent.known && sameData(recent.name, name))
            return recent;
        auto it = style_.constFind(name);
        if (it == style_.constEnd())
            it = style_.insert(name, LinetypeToPenStyle(name));
        recent.name = name;
        recent.byLayer = name.isEmpty() || name == byLayer();
        recent.style = *it;
        recent.known = true;
        return recent;
    }

    static constexpr size_t kRecent = 64;
    const DxfStore& s_;
    QHash<QString, TPenStyle> style_;
    std::array<Linetype, kRecent> recent_;
};

template <class Record>
void applyPen(const DxfStore& s, std::vector<Record>& records, AttributeCache& cache)
{
    for (Record& r : records) {
        r.PenColor = AciToColor(std::abs(r.color));
        r.PenStyle = cache.penStyle(r.ltype, r.layer);
        r.layindex = Integer(LayerIndex(s, r.layer));
    }
}

} // namespace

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
    AttributeCache cache(s);
    applyPen(s, s.DrawLines, cache);
    applyPen(s, s.DrawArcs, cache);
    applyPen(s, s.DrawCircles, cache);
    for (TTextBlk& t : s.DrawTexts) {
        t.PenColor = AciToColor(std::abs(t.color));
        t.layindex = Integer(LayerIndex(s, t.layer));
    }
}

} // namespace dxf
