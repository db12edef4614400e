// A build tool of the host: finds the transient code of a DOS program, the
// functions that only its transient entries (the starts of the phases that
// end before the first command runs) lead to, and checks the program once
// linked with that code behind the rest (program_layout.ld).
//   transient_split split PROGRAM.elf PROGRAM.map OUT.ld RELEASE ENTRY...
//   transient_split check PROGRAM.elf PROGRAM.map RELEASE ENTRY...
// PROGRAM.elf is the program linked as ELF with its relocations kept
// (--emit-relocs), PROGRAM.map the linker's map of that link; each function
// is a section of its own there. RELEASE names the symbol of the code that
// gives the transient code away (it must stay, and no transient function
// may be on the stack below it). An ENTRY is a function's name as C++
// spells it without its parameters ("PackFiles", "(anonymous
// namespace)::BuildArguments"); the compiler's clones of it count as it.
// split: every function that a reference (a call, a jump, an address taken
// in code or data) reaches from the code that stays, without going through
// an entry, stays; OUT.ld names the sections of the others, for the
// .transient section of program_layout.ld.
// check: no reference of the code that stays leads into .transient other
// than to the start of an entry, and no reference of the data leads there.
// Both: no transient function leads to RELEASE.
// Status 0, or 1 with the lines that say why on standard error.
#include <cxxabi.h>
#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An input section of the code as the map lists it.
struct CodeSection {
    std::string sName;   // ".text.<symbol>", or ".text" of an assembler file
    unsigned long ulAddress;
    unsigned long ulSize;
    bool bTransient;     // placed in the .transient output section
};

// A reference from one address to another: bFromData when it lies in the data segment.
struct Reference {
    unsigned long ulFrom;
    unsigned long ulTo;
    bool bFromData;
};

int Fail(const std::string& s)
{
    std::fprintf(stderr, "transient_split: %s\n", s.c_str());
    return 1;
}

// The code's input sections of sMap, in the output sections .text and .transient.
bool ReadMap(const char* szMap, std::vector<CodeSection>* pSections)
{
    std::ifstream in(szMap);
    if (!in)
        return false;
    std::string sLine, sOutput;
    while (std::getline(in, sLine)) {
        if (sLine.empty())
            continue;
        std::istringstream ss(sLine);
        std::string sFirst;
        ss >> sFirst;
        if (sLine[0] != ' ') {
            sOutput = sFirst;
            continue;
        }
        if ((sOutput != ".text" && sOutput != ".transient") || sLine[1] != '.' || sFirst.compare(0, 5, ".text") != 0)
            continue;
        std::string sAddress, sSize;
        if (!(ss >> sAddress >> sSize)) {
            // A long name stands alone; its address and size follow on the next line.
            if (!std::getline(in, sLine))
                break;
            std::istringstream next(sLine);
            next >> sAddress >> sSize;
        }
        if (sAddress.compare(0, 2, "0x") != 0 || sSize.compare(0, 2, "0x") != 0)
            continue;
        CodeSection cs{sFirst, std::stoul(sAddress, nullptr, 16), std::stoul(sSize, nullptr, 16),
                       sOutput == ".transient"};
        if (cs.ulSize != 0)
            pSections->push_back(cs);
    }
    return true;
}

// The references that the relocations of the ELF file szElf describe,
// those that lead into its code (.text or .transient) only, and the value
// of its symbol sRelease (*pulRelease).
bool ReadReferences(const char* szElf, const std::string& sRelease, std::vector<Reference>* pRefs,
                    unsigned long* pulRelease, std::string* psWhy)
{
    std::ifstream in(szElf, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() < sizeof(Elf32_Ehdr) || s.compare(0, 4, ELFMAG) != 0 || s[EI_CLASS] != ELFCLASS32) {
        *psWhy = "not a 32-bit ELF file";
        return false;
    }
    const char* p = s.data();
    Elf32_Ehdr eh;
    std::memcpy(&eh, p, sizeof eh);
    std::vector<Elf32_Shdr> ash(eh.e_shnum);
    for (unsigned i = 0; i < eh.e_shnum; ++i)
        std::memcpy(&ash[i], p + eh.e_shoff + i * eh.e_shentsize, sizeof(Elf32_Shdr));
    const char* szNames = p + ash[eh.e_shstrndx].sh_offset;
    std::set<unsigned> code;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        std::string sName = szNames + ash[i].sh_name;
        if (sName == ".text" || sName == ".transient")
            code.insert(i);
    }
    bool bRelease = false;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        if (ash[i].sh_type != SHT_SYMTAB)
            continue;
        const char* szSymbolNames = p + ash[ash[i].sh_link].sh_offset;
        for (unsigned long o = 0; o + sizeof(Elf32_Sym) <= ash[i].sh_size; o += sizeof(Elf32_Sym)) {
            Elf32_Sym sym;
            std::memcpy(&sym, p + ash[i].sh_offset + o, sizeof sym);
            if (code.count(sym.st_shndx) != 0 && sRelease == szSymbolNames + sym.st_name) {
                *pulRelease = sym.st_value;
                bRelease = true;
            }
        }
    }
    if (!bRelease) {
        *psWhy = "no symbol " + sRelease + " in the code";
        return false;
    }
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        if (ash[i].sh_type == SHT_RELA) {
            *psWhy = "relocations with addends (RELA) are not expected";
            return false;
        }
        if (ash[i].sh_type != SHT_REL)
            continue;
        const Elf32_Shdr& target = ash[ash[i].sh_info];
        const Elf32_Shdr& symtab = ash[ash[i].sh_link];
        std::string sTarget = szNames + target.sh_name;
        bool bFromCode = code.count(ash[i].sh_info) != 0;
        for (unsigned long o = 0; o + sizeof(Elf32_Rel) <= ash[i].sh_size; o += sizeof(Elf32_Rel)) {
            Elf32_Rel rel;
            std::memcpy(&rel, p + ash[i].sh_offset + o, sizeof rel);
            Elf32_Sym sym;
            std::memcpy(&sym, p + symtab.sh_offset + ELF32_R_SYM(rel.r_info) * sizeof(Elf32_Sym), sizeof sym);
            if (code.count(sym.st_shndx) == 0)
                continue;  // a reference to data, or to a number
            const char* pField = p + target.sh_offset + (rel.r_offset - target.sh_addr);
            int32_t l32;
            int16_t n16;
            int8_t n8;
            std::memcpy(&l32, pField, 4);
            std::memcpy(&n16, pField, 2);
            std::memcpy(&n8, pField, 1);
            unsigned long ulP = rel.r_offset;
            long lTo;
            switch (ELF32_R_TYPE(rel.r_info)) {
            case R_386_32: lTo = static_cast<uint32_t>(l32); break;
            case R_386_16: lTo = static_cast<uint16_t>(n16); break;
            case R_386_8: lTo = static_cast<uint8_t>(n8); break;
            // A relative field ends its instruction: the branch counts from behind it.
            case R_386_PC32: lTo = static_cast<long>(ulP) + 4 + l32; break;
            case R_386_PC16: lTo = static_cast<long>(ulP) + 2 + n16; break;
            case R_386_PC8: lTo = static_cast<long>(ulP) + 1 + n8; break;
            default:
                *psWhy = "relocation of type " + std::to_string(ELF32_R_TYPE(rel.r_info)) + " in " + sTarget;
                return false;
            }
            pRefs->push_back(Reference{ulP, static_cast<unsigned long>(lTo), !bFromCode});
        }
    }
    return true;
}

// The function a code section holds, as C++ spells it without parameters
// and without the suffixes of the compiler's clones; "" for none.
std::string FunctionName(const std::string& sSection)
{
    if (sSection.compare(0, 6, ".text.") != 0)
        return "";
    std::string sSymbol = sSection.substr(6);
    // "_Z...E.constprop.0.isra.0": cut at the first '.' behind the mangled name.
    size_t nDot = sSymbol.find('.');
    if (nDot != std::string::npos)
        sSymbol.resize(nDot);
    int nStatus = 0;
    char* sz = abi::__cxa_demangle(sSymbol.c_str(), nullptr, nullptr, &nStatus);
    std::string sName = nStatus == 0 && sz != nullptr ? sz : sSymbol;
    std::free(sz);
    // The parameter list is the last parenthesised group.
    if (!sName.empty() && sName.back() == ')') {
        int nDepth = 0;
        for (size_t i = sName.size(); i-- > 0;) {
            if (sName[i] == ')')
                ++nDepth;
            else if (sName[i] == '(' && --nDepth == 0) {
                sName.resize(i);
                break;
            }
        }
    }
    return sName;
}

// The index of the section holding ulAddress in the output section (bTransient), or -1.
long SectionAt(const std::vector<CodeSection>& sections, unsigned long ulAddress, bool bTransient)
{
    for (size_t i = 0; i < sections.size(); ++i) {
        const CodeSection& cs = sections[i];
        if (cs.bTransient == bTransient && ulAddress >= cs.ulAddress && ulAddress < cs.ulAddress + cs.ulSize)
            return static_cast<long>(i);
    }
    return -1;
}

// The index of the code section holding ulAddress (the two output sections
// do not overlap), or -1.
long AnySectionAt(const std::vector<CodeSection>& sections, unsigned long ulAddress)
{
    long l = SectionAt(sections, ulAddress, false);
    return l >= 0 ? l : SectionAt(sections, ulAddress, true);
}

// For each section, whether a chain of references from it reaches the
// section that holds ulRelease: the code that may be on the stack when the
// transient code is given away.
std::vector<bool> LeadsToRelease(const std::vector<CodeSection>& sections, const std::vector<Reference>& refs,
                                 unsigned long ulRelease)
{
    std::vector<bool> abLeads(sections.size());
    std::vector<std::vector<size_t>> callers(sections.size());
    for (const Reference& r : refs) {
        long lFrom = r.bFromData ? -1 : AnySectionAt(sections, r.ulFrom);
        long lTo = AnySectionAt(sections, r.ulTo);
        if (lFrom >= 0 && lTo >= 0)
            callers[lTo].push_back(static_cast<size_t>(lFrom));
    }
    std::vector<size_t> todo;
    long lRelease = AnySectionAt(sections, ulRelease);
    if (lRelease >= 0)
        todo.push_back(static_cast<size_t>(lRelease));
    while (!todo.empty()) {
        size_t i = todo.back();
        todo.pop_back();
        if (abLeads[i])
            continue;
        abLeads[i] = true;
        for (size_t j : callers[i])
            todo.push_back(j);
    }
    return abLeads;
}

// A line for each transient section (abTransient) that leads to the release; their count.
int TransientBelowRelease(const std::vector<CodeSection>& sections, const std::vector<bool>& abTransient,
                          const std::vector<bool>& abLeads)
{
    int nFaults = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (abTransient[i] && abLeads[i]) {
            Fail(sections[i].sName + " is transient but leads to the release of the transient code");
            ++nFaults;
        }
    }
    return nFaults;
}

int Split(const std::vector<CodeSection>& sections, const std::vector<Reference>& refs, const char* szOut,
          unsigned long ulRelease, const std::set<std::string>& entries)
{
    size_t n = sections.size();
    std::vector<bool> abEntry(n), abResident(n);
    std::set<std::string> found;
    std::vector<size_t> roots;
    for (size_t i = 0; i < n; ++i) {
        std::string sName = FunctionName(sections[i].sName);
        abEntry[i] = entries.count(sName) != 0;
        if (abEntry[i])
            found.insert(sName);
        // The start of the program and the assembler files' code stay.
        const std::string& sSection = sections[i].sName;
        if (sections[i].ulAddress == 0 || sSection == ".text" || sSection.compare(0, 10, ".text.crt0") == 0)
            roots.push_back(i);
    }
    for (const std::string& s : entries)
        if (found.count(s) == 0)
            return Fail("no function " + s + " out of line: was it inlined?");
    std::vector<std::vector<size_t>> edges(n);
    for (const Reference& r : refs) {
        long lTo = SectionAt(sections, r.ulTo, false);
        if (lTo < 0)
            return Fail("a reference leads to " + std::to_string(r.ulTo) + ", in no function");
        if (r.bFromData) {
            if (abEntry[lTo])
                return Fail("the data holds the address of " + sections[lTo].sName);
            roots.push_back(static_cast<size_t>(lTo));
            continue;
        }
        long lFrom = SectionAt(sections, r.ulFrom, false);
        if (lFrom < 0)
            return Fail("a reference from " + std::to_string(r.ulFrom) + ", in no function");
        edges[lFrom].push_back(static_cast<size_t>(lTo));
    }
    // What stays: reached from the roots without passing an entry. A
    // transient section named as one that stays would be taken along with
    // it by the name; it stays too, and so does what it reaches.
    std::map<std::string, std::vector<size_t>> byName;
    for (size_t i = 0; i < n; ++i)
        byName[sections[i].sName].push_back(i);
    for (;;) {
        std::vector<size_t> todo = roots;
        while (!todo.empty()) {
            size_t i = todo.back();
            todo.pop_back();
            if (abResident[i])
                continue;
            if (abEntry[i])
                return Fail("the code that stays starts in " + sections[i].sName);
            abResident[i] = true;
            for (size_t j : edges[i])
                if (!abResident[j] && !abEntry[j])
                    todo.push_back(j);
        }
        roots.clear();
        for (size_t i = 0; i < n; ++i)
            if (abResident[i])
                for (size_t j : byName[sections[i].sName])
                    if (!abResident[j])
                        roots.push_back(j);
        if (roots.empty())
            break;
    }
    std::vector<bool> abTransient(n);
    for (size_t i = 0; i < n; ++i)
        abTransient[i] = !abResident[i];
    if (TransientBelowRelease(sections, abTransient, LeadsToRelease(sections, refs, ulRelease)) != 0)
        return 1;
    std::ofstream out(szOut);
    out << "/* Made by transient_split: the sections of the transient code. */\n";
    unsigned long ulBytes = 0, ulCount = 0;
    for (size_t i = 0; i < n; ++i) {
        if (abResident[i])
            continue;
        out << "*(" << sections[i].sName << ")\n";
        ulBytes += sections[i].ulSize;
        ++ulCount;
    }
    out.close();
    if (!out)
        return Fail(std::string("cannot write ") + szOut);
    std::printf("transient_split: %lu functions, %lu bytes of code are transient\n", ulCount, ulBytes);
    return 0;
}

int Check(const std::vector<CodeSection>& sections, const std::vector<Reference>& refs, unsigned long ulRelease,
          const std::set<std::string>& entries)
{
    std::set<unsigned long> starts;
    bool bAny = false;
    for (const CodeSection& cs : sections) {
        bAny = bAny || cs.bTransient;
        if (cs.bTransient && entries.count(FunctionName(cs.sName)) != 0)
            starts.insert(cs.ulAddress);
    }
    if (!bAny)
        return Fail("the program has no transient code");
    int nFaults = 0;
    for (const Reference& r : refs) {
        long lTo = SectionAt(sections, r.ulTo, true);
        if (lTo < 0)
            continue;
        if (!r.bFromData && SectionAt(sections, r.ulFrom, true) >= 0)
            continue;  // from transient code
        if (!r.bFromData && starts.count(r.ulTo) != 0)
            continue;  // an entry's start
        long lFrom = r.bFromData ? -1 : SectionAt(sections, r.ulFrom, false);
        std::string sFrom = r.bFromData ? "the data"
                            : lFrom >= 0  ? sections[lFrom].sName
                                          : "code outside every function";
        Fail(sFrom + " refers to " + sections[lTo].sName + " (+" + std::to_string(r.ulTo - sections[lTo].ulAddress)
             + "), which is transient");
        ++nFaults;
    }
    std::vector<bool> abTransient(sections.size());
    for (size_t i = 0; i < sections.size(); ++i)
        abTransient[i] = sections[i].bTransient;
    nFaults += TransientBelowRelease(sections, abTransient, LeadsToRelease(sections, refs, ulRelease));
    return nFaults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    bool bSplit = argc >= 6 && std::strcmp(argv[1], "split") == 0;
    bool bCheck = argc >= 5 && std::strcmp(argv[1], "check") == 0;
    if (!bSplit && !bCheck)
        return Fail("usage: transient_split split ELF MAP OUT.ld RELEASE ENTRY... | check ELF MAP RELEASE ENTRY...");
    std::vector<CodeSection> sections;
    if (!ReadMap(argv[3], &sections) || sections.empty())
        return Fail(std::string("no code sections in ") + argv[3]);
    std::vector<Reference> refs;
    std::string sWhy;
    unsigned long ulRelease = 0;
    int nRelease = bSplit ? 5 : 4;
    if (!ReadReferences(argv[2], argv[nRelease], &refs, &ulRelease, &sWhy))
        return Fail(std::string(argv[2]) + ": " + sWhy);
    std::set<std::string> entries(argv + nRelease + 1, argv + argc);
    return bSplit ? Split(sections, refs, argv[4], ulRelease, entries) : Check(sections, refs, ulRelease, entries);
}
