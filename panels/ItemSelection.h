#pragma once

#include "panels/BackpackItem.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <QString>

// The items selected in one container, by unique id, in the order they were selected: the last
// one is the focus when another is deselected, and commands go out in this order.
class ItemSelection final
{
public:
    using ItemPtr = std::shared_ptr<BackpackItem>;
    using Entry = std::pair<QString, ItemPtr>;

    // The entry for `id`, appended (empty) when it is not selected yet.
    ItemPtr &operator[](const QString &id)
    {
        for (Entry &entry : _entries) {
            if (entry.first == id) {
                return entry.second;
            }
        }
        _entries.emplace_back(id, nullptr);
        return _entries.back().second;
    }

    [[nodiscard]] bool contains(const QString &id) const
    {
        return std::any_of(_entries.begin(), _entries.end(), [&id](const Entry &entry) {
            return entry.first == id;
        });
    }
    [[nodiscard]] std::size_t count(const QString &id) const { return contains(id) ? 1 : 0; }
    void erase(const QString &id)
    {
        std::erase_if(_entries, [&id](const Entry &entry) { return entry.first == id; });
    }
    void clear() { _entries.clear(); }
    [[nodiscard]] bool empty() const { return _entries.empty(); }
    [[nodiscard]] std::size_t size() const { return _entries.size(); }
    // The most recently selected item, or nullptr.
    [[nodiscard]] ItemPtr Last() const
    {
        return _entries.empty() ? nullptr : _entries.back().second;
    }
    // The items in selection order.
    [[nodiscard]] std::vector<ItemPtr> Items() const
    {
        std::vector<ItemPtr> items;
        items.reserve(_entries.size());
        for (const Entry &entry : _entries) {
            items.push_back(entry.second);
        }
        return items;
    }

    [[nodiscard]] auto begin() const { return _entries.begin(); }
    [[nodiscard]] auto end() const { return _entries.end(); }

private:
    std::vector<Entry> _entries;
};
