#include "dxf/store.h"

#include "dxf/addressslot.h"

#include <cstdint>

namespace dxf {

int LayerNames::find(const std::vector<TLayer>& layers, const QString& name) const
{
    catchUp(layers);
    Recent& recent = recent_[slotOfAddress(name.constData(), kRecent)];
    if (recent.generation == generation_ && sameData(recent.name, name)
        && (recent.index < 0 || sameData(layers[size_t(recent.index)].Name, name)
            || layers[size_t(recent.index)].Name == name))
        return recent.index;
    const int index = lookUp(layers, name);
    recent.name = name;
    recent.index = index;
    recent.generation = generation_;
    return index;
}

int LayerNames::lookUp(const std::vector<TLayer>& layers, const QString& name) const
{
    auto it = first_.constFind(name);
    if (it == first_.constEnd())
        return -1;
    if (layers[size_t(*it)].Name != name) {
        // Renamed behind the table's back: index the array again.
        reset();
        catchUp(layers);
        it = first_.constFind(name);
        if (it == first_.constEnd())
            return -1;
    }
    return *it;
}

void LayerNames::forgetRecent() const
{
    if (++generation_ != 0)
        return;
    // After four billion changes: the oldest entries would count again.
    for (Recent& recent : recent_)
        recent = Recent();
    generation_ = 1;
}

void LayerNames::renamed(const std::vector<TLayer>& layers, size_t index,
                         const QString& oldName)
{
    if (index >= indexed_ || index >= layers.size())
        return; // indexed under its new name when next looked up
    forgetRecent();
    auto old = first_.find(oldName);
    if (old != first_.end() && size_t(*old) == index) {
        if (index + 1 != indexed_) {
            // A later layer of the old name may now come first.
            reset();
            return;
        }
        first_.erase(old);
    }
    const QString& name = layers[index].Name;
    if (index + 1 == indexed_)
        lastName_ = name;
    auto it = first_.find(name);
    if (it == first_.end())
        first_.insert(name, int(index));
    else if (size_t(*it) > index)
        *it = int(index);
}

void LayerNames::catchUp(const std::vector<TLayer>& layers) const
{
    // An array that shrank or was replaced is indexed again.
    if (layers.size() < indexed_
        || (indexed_ > 0 && !sameData(layers[indexed_ - 1].Name, lastName_)
            && layers[indexed_ - 1].Name != lastName_))
        reset();
    if (indexed_ == layers.size())
        return;
    forgetRecent(); // a layer of a name not found before may come now
    for (; indexed_ < layers.size(); ++indexed_) {
        const QString& name = layers[indexed_].Name;
        if (!first_.contains(name))
            first_.insert(name, int(indexed_));
    }
    lastName_ = layers.back().Name;
}

void LayerNames::reset() const
{
    forgetRecent();
    first_.clear();
    indexed_ = 0;
    lastName_.clear();
}

} // namespace dxf
