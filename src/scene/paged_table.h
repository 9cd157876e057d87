// A table of a fixed number of entries whose memory comes in pages, each allocated (zeroed) the
// first time an entry of it is written. The scene's instance tables hold two million entries
// each; a process that loads no scenery, or a small one, touches a page or two of them instead
// of the whole hundred megabytes.
//
// Entries of pages never written read as zero. Iteration visits the written pages only, which
// for the loops over these tables ("every placed node", "any entry set") is the same walk.
#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

template <class T, std::size_t Capacity, std::size_t PageEntries = 65536>
class paged_table {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);
  static_assert(Capacity % PageEntries == 0);

 public:
  static constexpr std::size_t page_entries = PageEntries;
  static constexpr std::size_t page_count = Capacity / PageEntries;

  paged_table() = default;
  paged_table(const paged_table&) = delete;
  paged_table& operator=(const paged_table&) = delete;

  static constexpr std::size_t size() { return Capacity; }

  // Writing access: the entry's page comes into being here.
  T& operator[](std::size_t i) {
    assert(i < Capacity);
    return page(i / PageEntries)[i % PageEntries];
  }
  const T& operator[](std::size_t i) const {
    assert(i < Capacity);
    const auto& p = pages_[i / PageEntries];
    return p ? p[i % PageEntries] : zero();
  }

  // Every entry to this value; zero gives the pages back.
  void fill(const T& value) {
    if (is_zero(value)) {
      for (auto& p : pages_) p.reset();
      return;
    }
    for (std::size_t k = 0; k < page_count; ++k)
      for (std::size_t i = 0; i < PageEntries; ++i) page(k)[i] = value;
  }

  // Pages in memory (what the table costs: this times the page's bytes).
  std::size_t pages_in_use() const {
    std::size_t n = 0;
    for (const auto& p : pages_) n += p ? 1 : 0;
    return n;
  }
  static constexpr std::size_t page_bytes() { return PageEntries * sizeof(T); }

  // Over the entries of the written pages, in index order.
  template <class Table, class Value>
  class walker {
   public:
    walker(Table* t, std::size_t page) : table_(t), page_(page) { skip_empty(); }
    Value& operator*() const { return table_->pages_[page_][entry_]; }
    walker& operator++() {
      if (++entry_ == PageEntries) {
        entry_ = 0;
        ++page_;
        skip_empty();
      }
      return *this;
    }
    bool operator==(const walker& o) const { return page_ == o.page_ && entry_ == o.entry_; }

   private:
    void skip_empty() {
      while (page_ < page_count && !table_->pages_[page_]) ++page_;
    }
    Table* table_;
    std::size_t page_;
    std::size_t entry_ = 0;
  };
  using iterator = walker<paged_table, T>;
  using const_iterator = walker<const paged_table, const T>;
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, page_count); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, page_count); }

 private:
  static bool is_zero(const T& v) {
    static const T z{};
    return std::memcmp(&v, &z, sizeof(T)) == 0;
  }
  static const T& zero() {
    static const T z{};
    return z;
  }
  T* page(std::size_t k) {
    auto& p = pages_[k];
    if (!p) p = std::make_unique<T[]>(PageEntries);  // value-initialised: zero
    return p.get();
  }

  std::array<std::unique_ptr<T[]>, page_count> pages_{};
};
