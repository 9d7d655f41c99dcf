/*
 * Reads a text file of keyword and value pairs into an XmlNode tree with one block for each
 * material number. CffReader takes the lines in order, looks up the keyword in kKeywordWords,
 * reads the material number behind the word and stores the value as a type code or a parameter
 * text. Lists of names also consume the line after them, so reading goes through nextLine, which
 * keeps the text and number of the current line for error messages. The blocks grow as Element
 * objects and are copied into XmlNode once the file ends. Input that cannot be interpreted ends in
 * fatalInputError.
 */
#include "tools/fftsolver/materials/MaterialParameterFile.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <cctype>
#include <fstream>
#include <list>

namespace tessaro::fft {

namespace {

// Type replaces the block's type code and Parameter appends the value as it stands. Names and
// Internal also read the next line and append the joined pairs. Ignored drops the line before its
// material number is looked at.
enum class Effect { Type, Parameter, Names, Internal, Ignored };

// The order of the table matters because words contain one another. "YoungX1" has to meet YoungX
// before Young: matched as Young it would leave "X1", which is refused as a material number. A new
// word belongs before each shorter word it contains.
struct KeywordWord
{
    const char* word;
    Effect effect;
    // The element under the material's parameters that receives the value; null for Type and
    // Ignored, which do not read it.
    const char* parameter;
};

// Tested in this order; the first word found anywhere in the keyword wins.
const KeywordWord kKeywordWords[] = {
    {"Type", Effect::Type, nullptr},
    {"StiffnessMatrix", Effect::Parameter, "C"},
    {"YoungX", Effect::Parameter, "E1"},
    {"YoungY", Effect::Parameter, "E2"},
    {"YoungZ", Effect::Parameter, "E3"},
    {"ShearXY", Effect::Parameter, "G12"},
    {"ShearXZ", Effect::Parameter, "G13"},
    {"ShearYZ", Effect::Parameter, "G23"},
    {"PoissonsXY", Effect::Parameter, "nu12"},
    {"PoissonsXZ", Effect::Parameter, "nu13"},
    {"PoissonsYZ", Effect::Parameter, "nu23"},
    {"AlphaX", Effect::Parameter, "alpha1"},
    {"AlphaY", Effect::Parameter, "alpha2"},
    {"AlphaZ", Effect::Parameter, "alpha3"},
    {"YoungInDirection", Effect::Parameter, "E1"},
    {"YoungOrthogonal", Effect::Parameter, "E2"},
    {"PoissonsOrthogonal", Effect::Parameter, "nu23"},
    {"PoissonsParallel", Effect::Parameter, "nu12"},
    {"Shear", Effect::Parameter, "G12"},
    {"AlphaInDirection", Effect::Parameter, "alpha1"},
    {"AlphaOrthogonal", Effect::Parameter, "alpha2"},
    {"Alpha", Effect::Parameter, "alpha"},
    {"Young", Effect::Parameter, "E"},
    {"Poisson", Effect::Parameter, "nu"},
    {"BulkModulus", Effect::Parameter, "K"},
    {"UMATFile", Effect::Parameter, "UMat"},
    {"NameMaterialLaw", Effect::Parameter, "MaterialLaw"},
    {"IsoMaterialLaw", Effect::Parameter, "IsotropicMaterialLaw"},
    {"Precision", Effect::Parameter, "Precision"},
    {"ParametersNames", Effect::Names, "Parameters"},
    {"InternalNames", Effect::Internal, "InternalVariables"},
    {"ConductivityInDirection", Effect::Parameter, "kappa1"},
    {"ConductivityOrthogonal", Effect::Parameter, "kappa2"},
    {"ConductivityX", Effect::Parameter, "kappa1"},
    {"ConductivityY", Effect::Parameter, "kappa2"},
    {"ConductivityZ", Effect::Parameter, "kappa3"},
    {"Materials", Effect::Ignored, nullptr},
};

// The casts matter: tolower is undefined for a negative char other than EOF, which a non-ASCII
// byte becomes where char is signed.
bool sameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i]))
            != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The tree is assembled here first because a block's Type, MaterName and
// MaterNumber texts are replaced, not appended, when a later line names them
// again; it becomes an XmlNode tree once the whole file has been read.
struct Element
{
    std::string name;
    // Parameter lines append here, so a parameter given twice keeps both texts in file order.
    std::vector<std::string> texts;
    // A list keeps the references returned by child() valid while siblings are added; a vector
    // could move its elements on growth.
    std::list<Element> children;

    // Finds or creates. The first spelling of a name is kept, and a later one that differs only in
    // case reaches the same element.
    Element& child(const std::string& childName)
    {
        for (Element& c : children)
            if (sameNameIgnoringCase(c.name, childName))
                return c;
        children.push_back(Element{childName, {}, {}});
        return children.back();
    }
    void setFirstText(const std::string& text)
    {
        if (texts.empty())
            texts.push_back(text);
        else
            texts.front() = text;
    }
    void copyInto(XmlNode node) const
    {
        for (const std::string& t : texts)
            node.addText(t);
        for (const Element& c : children)
            c.copyInto(node.childByPath(c.name, true, ':'));
    }
};

class CffReader
{
public:
    explicit CffReader(const std::string& path)
        : m_path(path)
        , m_in(path)
    {
        if (!m_in)
            fatalInputError(path + " can not be opened");
    }

    XmlNode read()
    {
        Element top{kMaterialElement, {}, {}};
        std::vector<std::string> tokens;
        while (nextLine(tokens)) {
            // A line that does not split into exactly two tokens, such as a single word, is passed
            // over without an error.
            if (tokens.size() != 2)
                continue;
            // Both references stay valid while pairedList reads a further line, because that
            // method splits it into a token vector of its own.
            const std::string& keyword = tokens[0];
            const std::string& value = tokens[1];
            const KeywordWord* found = nullptr;
            for (const KeywordWord& k : kKeywordWords)
                if (keyword.find(k.word) != std::string::npos) {
                    found = &k;
                    break;
                }
            if (!found)
                fail("unknown parameter in cff-File: " + keyword,
                     "a keyword word such as Young, Poisson or Type followed by a material number "
                     "0 to 255");
            if (found->effect == Effect::Ignored)
                continue;
            // The number is checked before the block is looked up, so a bad keyword never creates
            // one. Ignored words have already left the loop and need no number.
            const std::string number = materialNumber(keyword, found->word);
            Element& material = top.child(std::string(kMaterialElement) + number);
            switch (found->effect) {
            case Effect::Type:
                material.child(kMaterialTypeElement).setFirstText(typeCode(value));
                break;
            case Effect::Parameter:
                material.child(kMaterialParametersElement)
                    .child(found->parameter)
                    .texts.push_back(value);
                break;
            case Effect::Names:
                material.child(kMaterialParametersElement)
                    .child(found->parameter)
                    .texts.push_back(pairedList(value, "ParametersNames", "ParametersValues"));
                break;
            case Effect::Internal:
                material.child(kMaterialParametersElement)
                    .child(found->parameter)
                    .texts.push_back(pairedList(value, "InternalNames", "InternalValues"));
                break;
            case Effect::Ignored:
                break;
            }
            // Repeated for each stored line with the same text, so a block gets its name and
            // number no matter which keyword opened it.
            material.child(kMaterialNameElement).setFirstText("Material " + number);
            material.child(kMaterialNumberElement).setFirstText(number);
        }
        XmlNode result = XmlNode::createTopNode(kMaterialElement);
        for (const Element& c : top.children)
            c.copyInto(result.childByPath(c.name, true, ':'));
        return result;
    }

private:
    // The count rises only for a line that was read. At the end of the file it still names the
    // last line, which pairedList relies on for its message.
    bool nextLine(std::vector<std::string>& tokens)
    {
        if (!std::getline(m_in, m_line))
            return false;
        ++m_lineNumber;
        tokens = splitString(m_line, " ");
        return true;
    }

    [[noreturn]] void fail(const std::string& message, const std::string& expected) const
    {
        failWith(message, "line " + std::to_string(m_lineNumber) + ": found '" + m_line + "'",
                 expected);
    }

    [[noreturn]] void failWith(const std::string& message, const std::string& found,
                               const std::string& expected) const
    {
        fatalInputError(message + " (file '" + m_path + "', " + found + ", expected " + expected
                        + ")");
    }

    // The rest of the keyword behind the word, which must be a colour 0 to
    // 255 in plain decimal: one colour, one block.
    std::string materialNumber(const std::string& keyword, const std::string& word) const
    {
        // The text is cut by the word's length from the start of the keyword, not from where the
        // word was found. "Young12" gives "12", whereas "xYoung1" gives "g1" and is refused, so in
        // effect the word must come first.
        const std::string rest = keyword.size() > word.size() ? keyword.substr(word.size()) : "";
        // "0" and "17" pass, "07" fails for its leading zero, and "256" passes here but fails the
        // limit below. With at most three digits, and stoi reached only when valid holds, the
        // conversion cannot throw.
        bool valid = !rest.empty() && rest.size() <= 3 && (rest.size() == 1 || rest[0] != '0');
        for (char c : rest)
            valid = valid && c >= '0' && c <= '9';
        if (!valid || std::stoi(rest) > 255)
            fail("invalid material number in cff-File: " + keyword,
                 word + " followed by a material number 0 to 255 without leading zeros");
        return rest;
    }

    // The word may stand anywhere in the value and the comparison is case-sensitive.
    // "TransverseIsotropicTE" also contains TransverseIsotropic, IsotropicTE and Isotropic; since
    // the longest is tested first, the result is LETITE.
    std::string typeCode(const std::string& value) const
    {
        for (const CffTypeWord& t : cffTypeWords())
            if (value.find(t.word) != std::string::npos)
                return t.code;
        std::string words;
        for (const CffTypeWord& t : cffTypeWords())
            words += (words.empty() ? "" : ", ") + std::string(t.word);
        fail("unknown material Type " + value + " in cff-File", "one of the type words " + words);
    }

    // Reads the values line that must follow a names line and joins the two
    // lists into "name,value;name,value".
    std::string pairedList(const std::string& names, const std::string& namesWord,
                           const std::string& valuesWord)
    {
        const std::string pairing = "Error in cff-File: The keyword " + namesWord
                                    + " is not followed by the keyword " + valuesWord;
        const std::string expected = "a line of " + valuesWord + "<n> and its values";
        std::vector<std::string> tokens;
        // No line was read in this case, so failWith gets its own wording where fail would quote
        // the names line as the one found.
        if (!nextLine(tokens))
            failWith(pairing,
                     "after line " + std::to_string(m_lineNumber) + ": found the end of the file",
                     expected);
        // Only the second token holds values; the line's token count is not
        // otherwise checked.
        if (tokens.size() < 2 || tokens[0].find(valuesWord) == std::string::npos)
            fail(pairing, expected);
        const std::vector<std::string> nameList = splitString(names, ",");
        const std::vector<std::string> valueList = splitString(tokens[1], ",");
        // Equal lengths are also what makes valueList[i] valid in the loop below. The values line
        // has just been counted, so the names line is m_lineNumber - 1.
        if (nameList.size() != valueList.size())
            fail("Error in cff-File: The number of " + namesWord + " and " + valuesWord
                     + " do not coincide.",
                 std::to_string(nameList.size()) + " values for the "
                     + std::to_string(nameList.size()) + " names of line "
                     + std::to_string(m_lineNumber - 1) + ", not "
                     + std::to_string(valueList.size()));
        std::string joined;
        // Names "a,b" with values "1,2" become "a,1;b,2"; the semicolon is put before each pair
        // except the first.
        for (std::size_t i = 0; i < nameList.size(); ++i)
            joined += (i ? ";" : "") + nameList[i] + "," + valueList[i];
        return joined;
    }

    std::string m_path;
    std::ifstream m_in;
    std::string m_line;
    int m_lineNumber = 0;
};

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<CffTypeWord>& cffTypeWords()
{
    static const std::vector<CffTypeWord> words = {
        {"OrthotropicHeat", ""},
        {"OrthotropicTE", "LEORTHTE"},
        {"Orthotropic", "LEORTH"},
        {"AnisotropicTE", "LEANISOTE"},
        {"Anisotropic", "LEANISO"},
        {"TransverseIsotropicHeat", "LHTI"},
        {"TransverseIsotropicTE", "LETITE"},
        {"TransverseIsotropic", "LETI"},
        {"IsotropicTE", "LETE"},
        {"Isotropic", "LE"},
        {"CompressibleFluidTE", "COMPRESSIBLE_FLUID_TE"},
        {"CompressibleFluid", "COMPRESSIBLE_FLUID"},
        {"UMATTE", "UMATTE"},
        {"UMAT", "UMAT"},
        {"NeoHookeTE", "NHTE"},
        {"NeoHooke", "NH"},
        {"MooneyRivlinTE", "MRTE"},
        {"MooneyRivlin", "MR"},
    };
    return words;
}

XmlNode MaterialVector::readMaterialParameterFile(const std::string& path)
{
    return CffReader(path).read();
}

}  // namespace tessaro::fft
