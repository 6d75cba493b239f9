// Holds every #include of the tree to the folder graph in Layers.txt, so the layers stay layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Graph {
    std::vector<std::pair<std::string, std::string>> paths; // (path, module)
    std::map<std::string, std::set<std::string>> uses;      // as written, wildcards included
    std::vector<std::string> privatePaths;                  // files only their own module may include
    std::vector<std::string> errors;

    // The module with the longest path matching file, or "" when none does.
    std::string ModuleOf(const std::string& file) const {
        std::string best, bestPath;
        for (const auto& [path, module] : paths) {
            // lib/base/M.h matches both "lib/" and "lib/base/"; the longer prefix wins, so a
            // nested module takes its files from the one around it, whatever the order of the
            // lines. On equal paths the first line stays, as the comparison is strict.
            if (file.compare(0, path.size(), path) == 0 && path.size() > bestPath.size()) {
                best = module;
                bestPath = path;
            }
        }
        return best;
    }

    // Looks at direct edges and never follows them further: with high using low and low using
    // base, high may include base only because its own line names base too. A module without a
    // uses entry may include just itself.
    bool Allows(const std::string& from, const std::string& to) const {
        if (from == to) return true;
        auto it = uses.find(from);
        if (it == uses.end()) return false;
        for (const std::string& u : it->second) {
            if (u == "*" || u == to) return true;
            // For "p.*" the first two characters are compared, so p.one and p.two match. The star
            // counts only at the end of the name.
            if (u.size() > 1 && u.back() == '*' && to.compare(0, u.size() - 1, u, 0, u.size() - 1) == 0) return true;
        }
        return false;
    }

    // Matches by prefix as ModuleOf does: "lib/base/Own" makes lib/base/Own.h private.
    bool IsPrivate(const std::string& file) const {
        for (const std::string& path : privatePaths)
            if (file.compare(0, path.size(), path) == 0) return true;
        return false;
    }

    // Why the file `from` may not include `to` (both relative to the root), or "" when it may.
    std::string Refusal(const std::string& from, const std::string& to) const {
        const std::string a = ModuleOf(from), b = ModuleOf(to);
        // Both empty names must be caught before Allows, which would find "" equal to "" and let
        // two unassigned files include each other.
        if (a.empty()) return "the file belongs to no module of Layers.txt";
        if (b.empty()) return "the included file belongs to no module of Layers.txt";
        if (!Allows(a, b)) return a + " may not use " + b;
        // Privacy narrows an edge that is already allowed. A forbidden edge is reported as such
        // first, even when the target is private as well.
        if (a != b && IsPrivate(to)) return to + " is private to " + b;
        return "";
    }

    std::set<std::string> Modules() const {
        std::set<std::string> names;
        for (const auto& p : paths) names.insert(p.second);
        return names;
    }
};

// Reads one statement a line, split at white space, and carries on after a mistake so that one run
// reports them all with their line numbers.
Graph ParseGraph(const std::string& text) {
    Graph g;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Uses lines wait here until the whole text is read, so they may name modules declared further
    // down.
    std::vector<std::pair<int, std::pair<std::string, std::vector<std::string>>>> useLines;
    while (std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        // A module line without a path fails this test and ends in the error branch below.
        if (w[0] == "module" && w.size() >= 3) {
            for (size_t i = 2; i < w.size(); ++i) g.paths.emplace_back(w[i], w[1]);
        } else if (w[0] == "private" && w.size() >= 2) {
            for (size_t i = 1; i < w.size(); ++i) {
                // Checked at once against the modules read so far, so a private line must come
                // after the module line that covers its path.
                if (g.ModuleOf(w[i]).empty()) {
                    g.errors.push_back("line " + std::to_string(number) + ": private path " + w[i] + " is in no module");
                }
                g.privatePaths.push_back(w[i]);
            }
        } else if (w.size() >= 2 && w[1] == "uses") {
            // The list may be empty: "base uses" is valid and states that base uses nothing. It
            // leaves no entry in uses.
            useLines.push_back({number, {w[0], std::vector<std::string>(w.begin() + 2, w.end())}});
        } else {
            g.errors.push_back("line " + std::to_string(number) + ": not a module or uses line");
        }
    }
    const std::set<std::string> known = g.Modules();
    for (const auto& [n, entry] : useLines) {
        const auto& [from, list] = entry;
        if (!known.count(from)) g.errors.push_back("line " + std::to_string(n) + ": unknown module " + from);
        for (const std::string& u : list) {
            // Patterns are not checked against the known modules; a plain name must be one of
            // them.
            const bool wildcard = !u.empty() && u.back() == '*';
            if (!wildcard && !known.count(u)) g.errors.push_back("line " + std::to_string(n) + ": unknown module " + u);
            // Several uses lines of one module add up in the set.
            g.uses[from].insert(u);
        }
    }
    return g;
}

// A file that can't be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every quoted or bracketed include of a source, in order.
std::vector<std::string> IncludesOf(const std::string& source) {
    // Anchored to the start of the line, so includes behind // or inside a string are passed over.
    // Nothing is preprocessed: an include in an inactive #if branch counts too.
    static const std::regex include(R"(^[ \t]*#[ \t]*include[ \t]*[<"]([^">]+)[">])");
    std::vector<std::string> out;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, include)) out.push_back(m[1]);
    }
    return out;
}

// The target is empty when the file itself belongs to no module.
struct Violation {
    std::string file, target, reason;
};

// The includes of the tree under root that the graph does not allow. Includes that name no file of the
// tree (the standard library, system packages) are skipped.
std::vector<Violation> CheckTree(const fs::path& root, const Graph& g) {
    std::set<std::string> tops;
    // "lib/base/" and "lib/" both give "lib", which the set keeps once. Folders at the root that
    // no module path starts with are not walked.
    for (const auto& p : g.paths) tops.insert(p.first.substr(0, p.first.find('/')));
    std::vector<Violation> out;
    for (const std::string& top : tops) {
        if (!fs::is_directory(root / top)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".inc")) {
                files.push_back(e.path());
            }
        }
        // Directory iteration has no fixed order; sorting keeps the report the same from run to
        // run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string rel = fs::relative(file, root).generic_string();
            const std::string from = g.ModuleOf(rel);
            if (from.empty()) {
                out.push_back({rel, "", "the file belongs to no module of Layers.txt"});
                // One entry stands for the whole file; its includes would each be refused for the
                // same reason.
                continue;
            }
            for (const std::string& inc : IncludesOf(ReadFile(file))) {
                std::string target;
                // An include is looked up from the root first, then from the including file's
                // folder. Either way the result is normalised, since "lib/../top/A.h" would
                // otherwise match the prefix "lib/".
                if (fs::is_regular_file(root / inc)) {
                    target = fs::path(inc).lexically_normal().generic_string();
                } else if (fs::is_regular_file(file.parent_path() / inc)) {
                    target = fs::relative(file.parent_path() / inc, root).lexically_normal().generic_string();
                } else {
                    continue;
                }
                if (std::string why = g.Refusal(rel, target); !why.empty()) out.push_back({rel, target, why});
            }
        }
    }
    return out;
}

// A cycle among the named "uses" of the graph, as "a -> b -> a", or "" when there is none.
std::string FindCycle(const Graph& g) {
    const std::set<std::string> modules = g.Modules();
    std::map<std::string, int> state; // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    // Depth-first walk. A std::function, because the lambda has to call itself.
    std::function<void(const std::string&)> visit = [&](const std::string& m) {
        state[m] = 1;
        path.push_back(m);
        for (const std::string& next : modules) {
            if (!found.empty()) break;
            if (next == m || !g.uses.count(m)) continue;
            // Wildcards open a module to whole groups; only the named edges make the order.
            if (!g.uses.at(m).count(next)) continue;
            // A module still on the path closes a cycle: with the path a, b, c and next a, the
            // text becomes "a -> b -> c -> a". Modules before next on the path led to the cycle
            // but are left out.
            if (state[next] == 1) {
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) found += *it + " -> ";
                found += next;
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        // Marked done, not unseen, so a module reached by two routes is neither walked again nor
        // taken for a cycle.
        state[m] = 2;
    };
    for (const std::string& m : modules) {
        if (found.empty() && state[m] == 0) visit(m);
    }
    return found;
}

// Modules nested in each other's folders: base lies inside lib/, and flags is a single header
// inside top/ that no other module may use.
const char* kSmallGraph = R"(
module low   lib/
module base  lib/base/ lib/one/Leaf
module high  top/
module flags top/Flags.h
private lib/Inside.h lib/base/Own
high uses low base  # comment
low  uses base
base uses
)";

TEST(IncludeGraph, SmallGraphDecidesEachEdge) {
    const Graph g = ParseGraph(kSmallGraph);
    ASSERT_TRUE(g.errors.empty()) << g.errors.front();
    struct Case { const char* from; const char* to; bool allowed; };
    for (Case c : {Case{"top/A.cpp", "lib/B.h", true}, {"top/A.cpp", "top/C.h", true},
                   {"lib/B.cpp", "top/A.h", false}, {"lib/B.cpp", "lib/base/M.h", true},
                   {"lib/B.cpp", "lib/one/Leaf.h", true}, {"lib/one/Leaf.cpp", "lib/one/Other.h", false},
                   {"lib/base/M.h", "lib/B.h", false}, {"lib/B.cpp", "top/Flags.h", false},
                   {"top/Flags.h", "top/A.h", false}, {"top/A.cpp", "top/Flags.h", false}}) {
        EXPECT_EQ(g.Allows(g.ModuleOf(c.from), g.ModuleOf(c.to)), c.allowed) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(g.ModuleOf("elsewhere/X.h"), "");
}

// The refusal texts are compared in full, which also pins which check answers first.
TEST(IncludeGraph, PrivateFilesServeOnlyTheirOwnModule) {
    const Graph g = ParseGraph(kSmallGraph);
    ASSERT_TRUE(g.errors.empty()) << g.errors.front();
    struct Case { const char* from; const char* to; const char* refusal; };
    for (Case c : {Case{"lib/B.cpp", "lib/Inside.h", ""}, {"lib/sub/C.cpp", "lib/Inside.h", ""},
                   {"top/A.cpp", "lib/Inside.h", "lib/Inside.h is private to low"},
                   {"top/A.cpp", "lib/B.h", ""}, {"lib/base/M.cpp", "lib/base/Own.h", ""},
                   {"lib/B.cpp", "lib/base/Own.h", "lib/base/Own.h is private to base"},
                   {"lib/B.cpp", "lib/base/M.h", ""}, {"lib/B.cpp", "top/A.h", "low may not use high"}}) {
        EXPECT_EQ(g.Refusal(c.from, c.to), c.refusal) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(ParseGraph("module a a/\nprivate b/X.h\n").errors.size(), 1u);
}

TEST(IncludeGraph, WildcardsAndMistakesInTheFile) {
    const Graph g = ParseGraph("module a x/\nmodule p.one p/one/\nmodule p.two p/two/\na uses p.*\n"
                               "p.one uses p.three\nmodule\n");
    EXPECT_TRUE(g.Allows("a", "p.two"));
    EXPECT_FALSE(g.Allows("p.two", "a"));
    ASSERT_EQ(g.errors.size(), 2u);
    EXPECT_NE(g.errors[1].find("p.three"), std::string::npos);
    EXPECT_NE(g.errors[0].find("line 6"), std::string::npos);
    EXPECT_EQ(FindCycle(ParseGraph("module a a/\nmodule b b/\nmodule c c/\na uses b\nb uses c\nc uses a\n")),
              "a -> b -> c -> a");
}

TEST(IncludeGraph, IncludesAreReadFromDirectivesOnly) {
    const std::string source = "#include \"a/B.h\"\n  #  include <vector>\n// #include \"c/D.h\"\n"
                               "const char* s = \"#include x\";\n#include\"e/F.h\" // why\n";
    EXPECT_EQ(IncludesOf(source), (std::vector<std::string>{"a/B.h", "vector", "e/F.h"}));
}

TEST(IncludeGraph, TheTreeKeepsToLayersTxt) {
    const fs::path root = JV_SOURCE_DIR;
    const Graph g = ParseGraph(ReadFile(root / "Layers.txt"));
    // Without paths CheckTree would walk nothing and the test would pass unseen, so it stops here.
    ASSERT_FALSE(g.paths.empty()) << "Layers.txt not found under " << root;
    for (const std::string& e : g.errors) ADD_FAILURE() << "Layers.txt " << e;
    EXPECT_EQ(FindCycle(g), "");
    for (const Violation& v : CheckTree(root, g)) {
        ADD_FAILURE() << v.file << (v.target.empty() ? "" : " -> " + v.target) << ": " << v.reason;
    }
}

} // namespace
