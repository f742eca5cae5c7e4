#include "pack/choose.h"

#include <cstddef>

static std::vector<std::string> includes;
static std::vector<std::string> excludes;
static std::vector<bool> matched;

void choose_entries(const std::vector<std::string>& include,
                    const std::vector<std::string>& exclude) {
    includes = include;
    excludes = exclude;
    matched.assign(include.size(), false);
}

bool choosing() { return !includes.empty() || !excludes.empty(); }

static char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

static bool is_separator(char c) { return c == '\\' || c == '/'; }

static bool same(char p, char n) {
    return folded(p) == folded(n) || (is_separator(p) && is_separator(n));
}

// The classic one-star backtrack: a star that fails to match from one
// place is tried again one byte further, never more than once for each
// byte of the name, so a pattern of many stars stays linear in practice.
static bool glob(const std::string& pat, size_t p, size_t pend, const std::string& name,
                 size_t n) {
    size_t star = std::string::npos;
    size_t resume = 0;
    while (n < name.size()) {
        if (p < pend && pat[p] == '*') {
            star = ++p;
            resume = n;
        } else if (p < pend && (pat[p] == '?' || same(pat[p], name[n]))) {
            p++;
            n++;
        } else if (star != std::string::npos) {
            p = star;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pend && pat[p] == '*')
        p++;
    return p == pend;
}

static bool matches(const std::string& pat, const std::string& stored) {
    size_t from = 0;
    bool whole = false;
    for (char c : pat)
        whole = whole || is_separator(c);
    if (!whole)
        for (size_t i = 0; i < stored.size(); i++)
            if (is_separator(stored[i]))
                from = i + 1;
    if (glob(pat, 0, pat.size(), stored, from))
        return true;
    // "NAME.*" takes "NAME" too, where that part has no dot.
    size_t n = pat.size();
    if (n >= 2 && pat[n - 2] == '.' && pat[n - 1] == '*') {
        size_t last = from;
        for (size_t i = from; i < stored.size(); i++)
            if (is_separator(stored[i]))
                last = i + 1;
        if (stored.find('.', last) == std::string::npos)
            return glob(pat, 0, n - 2, stored, from);
    }
    return false;
}

bool entry_chosen(const std::string& stored) {
    bool in = includes.empty();
    for (size_t i = 0; i < includes.size(); i++)
        if (matches(includes[i], stored)) {
            in = true;
            matched[i] = true;
        }
    if (!in)
        return false;
    for (const std::string& x : excludes)
        if (matches(x, stored))
            return false;
    return true;
}

std::vector<std::string> unmatched_includes() {
    std::vector<std::string> left;
    for (size_t i = 0; i < includes.size(); i++)
        if (!matched[i])
            left.push_back(includes[i]);
    return left;
}
