#pragma once
// The XML unit: a whole document in memory as a tree of pooled TXML nodes,
// read from and written back to UTF-8. Names keep their prefixes as written;
// there are no namespaces, no DTD and no other character set.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/Lists.h"

class TMemory;
struct TPendingXmlPart;
struct TXmlAttrStore;

// One element. Its list items are its child elements in document order.
class TXML : public TList {
public:
    TXML() = default;

    std::string Name;        // with its prefix: w:p, text:span
    std::u16string Text;     // the element's text runs, joined
    int32_t FirstAttr = -1;  // range in Attrs->Names / Attrs->Values
    int32_t LastAttr = -1;
    TXmlAttrStore* Attrs = nullptr; // of the tree, given when the node was made
    uint8_t PreserveSpace = 0;
    std::u16string FileName; // on a root: the file read or to be written
    intptr_t Data = 0;       // kept by the node's user
    uint32_t Tag = 0;        // kept by the node's user; a non-zero low byte writes a comment
    int32_t FirstProp = 0;   // kept by the node's user
    int32_t LastProp = 0;

    TXML* Child(int i) const { return static_cast<TXML*>(Get(i)); }

    TXML* FindChild(std::string_view name) const;
    TXML* FindChildOf(std::string_view name1, std::string_view name2) const;
    TXML* FindChildWithAttr(std::string_view childName, std::string_view attrName,
                            std::u16string_view value) const;
    TXML* FindChildByTag(uint32_t tag) const;
    // The value as an 8-bit string in the system code page (UTF-8 here).
    bool GetAttr(std::string_view name, std::string& value) const;
    bool GetAttrW(std::string_view name, std::u16string& value) const;
    bool GetWAttr(std::string_view name, std::string& value) const;
    bool GetWAttrW(std::string_view name, std::u16string& value) const;
    int32_t GetInt(int32_t def) const;
    // The attribute's value in the attribute list, or nullptr; no copy.
    const std::u16string_view* AttrValue(std::string_view name) const { return FindAttr(name); }

    TXML* AddChild(std::string_view name);
    TXML* AddWChild(std::string_view name);
    void AddAttr(std::string_view name, std::string_view utf8Value);
    void AddAttrW(std::string_view name, std::u16string_view value);
    void AddIntAttr(std::string_view name, int32_t value);
    void AddWAttr(std::string_view name, std::string_view utf8Value);
    void AddWAttrW(std::string_view name, std::u16string_view value);
    void AddWIntAttr(std::string_view name, int32_t value);
    void AddWVal(std::string_view utf8Value);
    void AddWValW(std::u16string_view value);
    void AddUriAttr(std::string_view name, std::string_view utf8Value);
    void AddUriAttrs(const char* const* names, const char* const* values, int highIndex);
    void SetInt(int32_t value);

private:
    const std::u16string_view* FindAttr(std::string_view name) const;
};

// Returned by lookups that find nothing; its own lookups return it again.
// Never add to it, never release it.
extern TXML* const NullXmlNode;

// The attributes of the trees of one reader or one piece of work: attribute
// i is (Names[i], Values[i]); a node owns the contiguous range
// FirstAttr..LastAttr. Both are views into the store's own text. The store
// must outlive the reading of its trees; after Clear they read none.
struct TXmlAttrStore {
    TXmlAttrStore();
    ~TXmlAttrStore();
    TXmlAttrStore(const TXmlAttrStore&) = delete;
    TXmlAttrStore& operator=(const TXmlAttrStore&) = delete;
    void Clear();

    std::vector<std::string_view> Names;
    std::vector<std::u16string_view> Values;
    struct TText;
    std::unique_ptr<TText> Text;
};

// Maps keyed by UTF-16 text, looked up with attribute views without a copy.
struct TU16Hash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>()(s); }
};
template <class V>
using TU16Map = std::unordered_map<std::u16string, V, TU16Hash, std::equal_to<>>;

// How the parser treats text runs.
struct TXmlParseModes {
    bool TrimText = false;    // trim runs of elements without xml:space
    bool TextAsNodes = false; // every text run becomes a "content:zrv" child
    bool Odf = false;         // the OpenDocument whitespace rule (xml:space is not read)
};

// Base address that AddUriAttr puts before values beginning with "/".
extern const char* const XmlOoxmlSchemaBase;

// Elements nested deeper than this end the parse, as the end of input does.
constexpr int XmlMaxDepth = 1024;

TXML* NewXmlNode(TXmlAttrStore& attrs);
void ReleaseXmlTree(TXML* node);
void FreeXmlNodePool();
int XmlNodePoolSlots();
int XmlNodePoolCount();

// Parses bytes that are followed by at least 4 zero bytes (size excludes
// them); returns the root element or NullXmlNode.
TXML* ParseXmlPadded(const char* data, size_t size, TXmlAttrStore& attrs, const TXmlParseModes& modes = {});
// The same for any byte range (copies it with the padding).
TXML* ParseXmlData(std::string_view data, TXmlAttrStore& attrs, const TXmlParseModes& modes = {});

// The root element of a file with FileName set, appended to trees when given.
// NullXmlNode for a missing file or one without elements; a file that exists
// but cannot be read raises EFOpenError / EReadError.
TXML* LoadXmlFile(const std::u16string& path, TXmlAttrStore& attrs, TList* trees = nullptr,
                  const TXmlParseModes& modes = {});

// Appends the node and its subtree as UTF-8; root decides xml:space marks.
// With lineBreaks, CR LF goes before every node and after the last child.
void WriteXmlNode(TMemory* out, const TXML* node, const TXML* root, bool lineBreaks = false);
void WriteXmlNodeTo(std::string& out, const TXML* node, const TXML* root, bool lineBreaks = false);
// Writes header and tree to root->FileName (folders created, written to a new
// file that replaces the old one). Given inMemory, an empty file is created
// and the bytes wait there for the ZIP writer. Raises EFCreateError /
// EWriteError when the file cannot be written.
void SaveXml(TXML* root, std::string_view header, int32_t sizeHint, TPendingXmlPart* inMemory);
