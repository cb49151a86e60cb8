// formconv: writes a window definition from its readable text form into the binary
// form-stream format ("TPF0") that wardview carries among its resources. Run at build time:
//
//   formconv TfrmMain.txt TfrmMain
//
// The text form:
//   object <name>: <Class> [<child position>]      (also "inherited" or "inline" for "object")
//     <Property> = <value>                          (nested properties as Font.Name)
//     object ... end                                (child components)
//   end
// Values: integers (-12, $1F), floats (1.5), 'strings' (with '' for an apostrophe, #13 for a
// character code, pieces joined by +), identifiers (True, False and nil are their own types),
// sets [a, b], lists ( v v ... ), binary data {0A1B...}, collections < item ... end ... >.
// "//" starts a comment that runs to the end of the line (outside strings).
// Plain C++: no library beyond the standard one.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include <strings.h>

namespace {

// Each value in the output starts with one of these tag bytes, and so do collections and their
// items. The numbers are part of the written format, so none of them may change.
enum ValueType : std::uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaInt64 = 19,
};

// Component flag bits are ORed into the low bits of a 0xF0 prefix byte; an inherited component
// with a child position gets 0xF0 | 1 | 2 = 0xF3.
constexpr std::uint8_t FlagInherited = 1, FlagChildPosition = 2, FlagInline = 4;

// Raised by Lexer::fail with a 'line N: ' prefix and caught in main, which reports it against the
// input file and exits with 1.
struct SyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Tok { End, Ident, Integer, Float, String, Symbol, Binary };

// Only the member that matches kind is meaningful: integer for Integer, real for Float and text
// otherwise. line is where the token starts.
struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier, string bytes, symbol, binary bytes
    long long integer = 0;
    long double real = 0;
    int line = 0;
};

// Splits the text form into tokens one at a time on demand, counting lines so that every error
// names the line where it was found.
class Lexer {
public:
    explicit Lexer(std::string text) : m_text(std::move(text)) {}

    // Returns an End token once the input is used up. Identifiers may contain dots, so Font.Name
    // arrives as one token.
    Token next()
    {
        skipBlanks();
        Token t;
        t.line = m_line;
        if (m_pos >= m_text.size())
            return t;
        const char c = m_text[m_pos];
        if (isIdentStart(c)) {
            t.kind = Tok::Ident;
            while (m_pos < m_text.size() && (isIdentStart(m_text[m_pos]) || isDigit(m_text[m_pos]) || m_text[m_pos] == '.'))
                t.text += m_text[m_pos++];
            return t;
        }
        // A sign starts a number only when a digit or '$' follows at once: '-5' is a number, but
        // '- 5' fails as an unexpected character.
        if (isDigit(c) || ((c == '-' || c == '+') && m_pos + 1 < m_text.size() && (isDigit(m_text[m_pos + 1]) || m_text[m_pos + 1] == '$'))
            || c == '$')
            return number(t);
        if (c == '\'' || c == '#')
            return string(t);
        if (c == '{')
            return binary(t);
        if (std::strchr("=:[](),<>", c)) {
            t.kind = Tok::Symbol;
            t.text = std::string(1, c);
            ++m_pos;
            return t;
        }
        fail("unexpected character '" + std::string(1, c) + "'");
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw SyntaxError("line " + std::to_string(m_line) + ": " + what);
    }

private:
    static bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Returns -1 for a non-hex character; callers use it to end a number or to reject binary data.
    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    // A '//' comment is skipped up to its newline but not over it, so the next pass counts that
    // line.
    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    Token number(Token& t)
    {
        std::string s;
        if (m_text[m_pos] == '-' || m_text[m_pos] == '+')
            s += m_text[m_pos++];
        if (m_text[m_pos] == '$') {
            ++m_pos;
            long long v = 0;
            int digits = 0;
            // The check before each step keeps v * 16 + d inside long long; '$1F' gives 1 * 16 +
            // 15 = 31.
            for (int d; m_pos < m_text.size() && (d = hexDigit(m_text[m_pos])) >= 0; ++m_pos, ++digits) {
                if (v > (std::numeric_limits<long long>::max() >> 4))
                    fail("hexadecimal number too large");
                v = v * 16 + d;
            }
            if (digits == 0)
                fail("a hexadecimal number without digits");
            t.kind = Tok::Integer;
            // A '+' sign is kept in s but leaves the value unchanged; '-$10' gives -16.
            t.integer = s == "-" ? -v : v;
            return t;
        }
        bool isFloat = false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (isDigit(c)) {
                s += c;
            } else if (c == '.' || c == 'e' || c == 'E') {
                isFloat = true;
                s += c;
                if ((c == 'e' || c == 'E') && m_pos + 1 < m_text.size() && (m_text[m_pos + 1] == '-' || m_text[m_pos + 1] == '+'))
                    s += m_text[++m_pos];
            } else {
                break;
            }
            ++m_pos;
        }
        errno = 0;
        char* end = nullptr;
        if (isFloat) {
            t.kind = Tok::Float;
            t.real = std::strtold(s.c_str(), &end);
        } else {
            t.kind = Tok::Integer;
            t.integer = std::strtoll(s.c_str(), &end, 10);
        }
        // The parser must have used all of s. '1.2.3' stops at the second dot and '1e' stops at
        // the 'e', so both fail, as do values out of range.
        if (errno == ERANGE || !end || *end)
            fail("bad number " + s);
        return t;
    }

    // 'piece'#13'piece' ... + 'next line'
    Token string(Token& t)
    {
        // Joins quoted pieces and # codes written back to back, so 'a'#13'b' yields a, character
        // 13, then b; '' inside quotes gives one apostrophe.
        t.kind = Tok::String;
        for (;;) {
            if (m_pos < m_text.size() && m_text[m_pos] == '\'') {
                ++m_pos;
                for (;;) {
                    if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                        fail("string not closed on its line");
                    if (m_text[m_pos] == '\'') {
                        if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\'') {
                            t.text += '\'';
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        break;
                    }
                    t.text += m_text[m_pos++];
                }
            } else if (m_pos < m_text.size() && m_text[m_pos] == '#') {
                ++m_pos;
                int code = 0, digits = 0;
                // At most four digits are read, and the code must be 255 or less because it
                // becomes one byte; '#300' fails.
                while (m_pos < m_text.size() && isDigit(m_text[m_pos]) && digits < 4) {
                    code = code * 10 + (m_text[m_pos++] - '0');
                    ++digits;
                }
                if (digits == 0 || code > 255)
                    fail("bad character code in a string");
                t.text += static_cast<char>(code);
            } else {
                // A '+' joins the next piece, possibly on the next line.
                const std::size_t save = m_pos;
                const int saveLine = m_line;
                skipBlanks();
                if (m_pos < m_text.size() && m_text[m_pos] == '+') {
                    ++m_pos;
                    skipBlanks();
                    if (m_pos < m_text.size() && (m_text[m_pos] == '\'' || m_text[m_pos] == '#'))
                        continue;
                    fail("'+' must be followed by a string");
                }
                // Without a '+', the position and line count go back to before the blanks, so
                // next() reads them again and each newline is counted once.
                m_pos = save;
                m_line = saveLine;
                return t;
            }
        }
    }

    // Reads hex digit pairs between braces, high digit first, ignoring blanks and line breaks:
    // '{0A 1B}' gives the bytes 0x0A and 0x1B.
    Token binary(Token& t)
    {
        t.kind = Tok::Binary;
        ++m_pos;
        int high = -1;
        for (;;) {
            if (m_pos >= m_text.size())
                fail("binary data not closed");
            const char c = m_text[m_pos++];
            if (c == '}')
                break;
            if (c == '\n') {
                ++m_line;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r')
                continue;
            const int d = hexDigit(c);
            if (d < 0)
                fail("bad hexadecimal digit in binary data");
            if (high < 0) {
                high = d;
            } else {
                t.text += static_cast<char>(high << 4 | d);
                high = -1;
            }
        }
        if (high >= 0)
            fail("binary data with an odd number of digits");
        return t;
    }

    std::string m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
};

// Parses one component by recursive descent with one token of lookahead in m_tok, appending the
// binary form to m_out as it goes. The constructor reads the first token, so run can start at
// once.
class Converter {
public:
    explicit Converter(std::string text) : m_lex(std::move(text)) { advance(); }

    std::string run()
    {
        // The output opens with the four signature bytes, followed by exactly one root component;
        // anything after its 'end' is an error.
        m_out = "TPF0";
        component();
        if (m_tok.kind != Tok::End)
            m_lex.fail("text after the window's final 'end'");
        return m_out;
    }

private:
    void advance() { m_tok = m_lex.next(); }

    // Words match without regard to case, so 'END', 'true' and 'Object' are all accepted.
    bool isWord(const char* word) const
    {
        return m_tok.kind == Tok::Ident && strcasecmp(m_tok.text.c_str(), word) == 0;
    }
    bool isSymbol(char c) const { return m_tok.kind == Tok::Symbol && m_tok.text[0] == c; }
    void expectSymbol(char c)
    {
        if (!isSymbol(c))
            m_lex.fail(std::string("'") + c + "' expected");
        advance();
    }

    // Writes a length byte and then the bytes, so names, identifiers and short strings hold at
    // most 255 bytes. The error message shows only the first 40.
    void shortString(const std::string& s)
    {
        if (s.size() > 255)
            m_lex.fail("name longer than 255 bytes: " + s.substr(0, 40) + "...");
        m_out += static_cast<char>(s.size());
        m_out += s;
    }
    // Writes the low byte first: 300 over two bytes is 0x2C 0x01, and -2 in one byte is 0xFE
    // through the two's-complement cast.
    void bytesLE(std::uint64_t v, int count)
    {
        for (int i = 0; i < count; ++i)
            m_out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // Picks the smallest width that holds the value: 127 is an Int8, 128 an Int16, 40000 an Int32
    // and 3000000000 an Int64.
    void integer(long long v)
    {
        if (v >= -128 && v <= 127) {
            m_out += static_cast<char>(vaInt8);
            bytesLE(static_cast<std::uint64_t>(v), 1);
        } else if (v >= -32768 && v <= 32767) {
            m_out += static_cast<char>(vaInt16);
            bytesLE(static_cast<std::uint64_t>(v), 2);
        } else if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            m_out += static_cast<char>(vaInt32);
            bytesLE(static_cast<std::uint64_t>(v), 4);
        } else {
            m_out += static_cast<char>(vaInt64);
            bytesLE(static_cast<std::uint64_t>(v), 8);
        }
    }
    // An 80-bit extended float: 64-bit mantissa with explicit integer bit, 15-bit exponent, sign.
    void extended(long double v)
    {
        m_out += static_cast<char>(vaExtended);
        std::uint64_t mantissa = 0;
        int exponent = 0;
        const bool negative = v < 0;
        if (negative)
            v = -v;
        // Zero keeps both mantissa and exponent at 0, so 0.0 is written as ten zero bytes after
        // the tag.
        if (v != 0) {
            int e = 0;
            long double m = std::frexp(v, &e); // v = m * 2^e, 0.5 <= m < 1
            // Shifting by 64 bits puts the top mantissa bit, which is always set, in the
            // integer-bit place.
            mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
            // The mantissa is below 1, so the exponent drops by one before the 16383 bias is
            // added. 1.0 = 0.5 * 2^1 gives mantissa 0x8000000000000000 and exponent 16383, and 1.5
            // gives 0xC000000000000000.
            exponent = e - 1 + 16383;
        }
        bytesLE(mantissa, 8);
        bytesLE(static_cast<std::uint64_t>(exponent | (negative ? 0x8000 : 0)), 2);
    }

    // object|inherited|inline [name][: Class] [ '[' position ']' ] properties children end
    void component()
    {
        // The header is the optional flag byte, then the optional position, then the class name,
        // then the name: the class comes first even though the text gives the name first.
        std::uint8_t flags = 0;
        if (isWord("inherited"))
            flags |= FlagInherited;
        else if (isWord("inline"))
            flags |= FlagInline;
        else if (!isWord("object"))
            m_lex.fail("'object', 'inherited' or 'inline' expected");
        advance();
        std::string name, className;
        if (m_tok.kind != Tok::Ident)
            m_lex.fail("a component name or class expected");
        name = m_tok.text;
        advance();
        if (isSymbol(':')) {
            advance();
            if (m_tok.kind != Tok::Ident)
                m_lex.fail("a class name expected after ':'");
            className = m_tok.text;
            advance();
        } else {
            // 'object TPanel' with no colon has class TPanel and an empty name, which is written
            // as a single zero length byte.
            className = name; // an unnamed component: only its class
            name.clear();
        }
        bool hasPosition = false;
        long long position = 0;
        if (isSymbol('[')) {
            advance();
            if (m_tok.kind != Tok::Integer)
                m_lex.fail("a child position expected");
            position = m_tok.integer;
            hasPosition = true;
            advance();
            expectSymbol(']');
            flags |= FlagChildPosition;
        }
        // A plain 'object' writes no prefix, so its header starts straight away with the class
        // name's length byte.
        if (flags)
            m_out += static_cast<char>(0xF0 | flags);
        if (hasPosition)
            integer(position);
        shortString(className);
        shortString(name);

        // Properties come before child components, and the first word that opens a component or
        // ends this one stops the list.
        while (m_tok.kind == Tok::Ident && !isWord("object") && !isWord("inherited") && !isWord("inline")
               && !isWord("end"))
            property();
        // One zero byte ends the property list and another ends the child list, even when either
        // list is empty.
        m_out += '\0';
        while (isWord("object") || isWord("inherited") || isWord("inline"))
            component();
        m_out += '\0';
        if (!isWord("end"))
            m_lex.fail("'end' expected");
        advance();
    }

    void property()
    {
        shortString(m_tok.text);
        advance();
        expectSymbol('=');
        value();
    }

    void value()
    {
        switch (m_tok.kind) {
        case Tok::Integer:
            integer(m_tok.integer);
            advance();
            return;
        case Tok::Float:
            extended(m_tok.real);
            advance();
            return;
        case Tok::String:
            // Strings over 255 bytes need the long form with a four-byte length: 300 bytes give
            // tag 12 and then 2C 01 00 00 before the bytes.
            if (m_tok.text.size() <= 255) {
                m_out += static_cast<char>(vaString);
                shortString(m_tok.text);
            } else {
                m_out += static_cast<char>(vaLString);
                bytesLE(m_tok.text.size(), 4);
                m_out += m_tok.text;
            }
            advance();
            return;
        case Tok::Binary:
            // Binary data always carries a four-byte length, whatever its size.
            m_out += static_cast<char>(vaBinary);
            bytesLE(m_tok.text.size(), 4);
            m_out += m_tok.text;
            advance();
            return;
        case Tok::Ident:
            // True, False and nil, in any case, are bare tags with no bytes after them; any other
            // identifier is written by name.
            if (isWord("True"))
                m_out += static_cast<char>(vaTrue);
            else if (isWord("False"))
                m_out += static_cast<char>(vaFalse);
            else if (isWord("nil"))
                m_out += static_cast<char>(vaNil);
            else {
                m_out += static_cast<char>(vaIdent);
                shortString(m_tok.text);
            }
            advance();
            return;
        case Tok::Symbol:
            if (isSymbol('['))
                return set();
            if (isSymbol('('))
                return list();
            if (isSymbol('<'))
                return collection();
            break;
        case Tok::End:
            break;
        }
        // Reached for a symbol that opens no value, such as '=' or ']', and for the end of the
        // input.
        m_lex.fail("a value expected");
    }

    // Set members are bare identifiers with no tag of their own, ended by a zero byte. '[]' gives
    // just the tag and the zero, and a comma before ']' is accepted.
    void set()
    {
        m_out += static_cast<char>(vaSet);
        advance();
        while (!isSymbol(']')) {
            if (m_tok.kind != Tok::Ident)
                m_lex.fail("a set holds identifiers");
            shortString(m_tok.text);
            advance();
            if (isSymbol(','))
                advance();
            else if (!isSymbol(']'))
                m_lex.fail("',' or ']' expected");
        }
        advance();
        m_out += '\0';
    }

    // List values follow one another without separators and end with a zero byte. The End check
    // gives a clearer message than value() would.
    void list()
    {
        m_out += static_cast<char>(vaList);
        advance();
        while (!isSymbol(')')) {
            if (m_tok.kind == Tok::End)
                m_lex.fail("list not closed");
            value();
        }
        advance();
        m_out += '\0';
    }

    // Each item is written as a list of properties ended by a zero byte, and a further zero byte
    // ends the collection, so '<>' is the tag and one zero.
    void collection()
    {
        m_out += static_cast<char>(vaCollection);
        advance();
        while (!isSymbol('>')) {
            if (!isWord("item"))
                m_lex.fail("'item' or '>' expected in a collection");
            advance();
            m_out += static_cast<char>(vaList);
            // Any token that is not an identifier stops the loop and then fails as a missing
            // 'end'.
            while (m_tok.kind == Tok::Ident && !isWord("end"))
                property();
            if (!isWord("end"))
                m_lex.fail("'end' expected after a collection item");
            advance();
            m_out += '\0';
        }
        advance();
        m_out += '\0';
    }

    Lexer m_lex;
    Token m_tok;
    std::string m_out;
};

} // namespace

// Exit status 2 means a usage error, and 1 means a read, syntax or write error reported on
// standard error.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: formconv <text form> <binary form>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open: " << std::strerror(errno) << "\n";
        return 1;
    }
    std::ostringstream text;
    // The whole file is read as bytes, so line endings reach the lexer unchanged, and there '\r'
    // is skipped as a blank.
    text << in.rdbuf();
    std::string binary;
    try {
        binary = Converter(text.str()).run();
    } catch (const SyntaxError& e) {
        std::cerr << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    // The output goes to a .tmp file that is renamed over the target only after a complete write,
    // so a failed run does not replace an existing binary form with part of one.
    const std::string temp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(binary.data(), static_cast<std::streamsize>(binary.size()));
        if (!out) {
            std::cerr << temp << ": cannot write\n";
            return 1;
        }
    }
    if (std::rename(temp.c_str(), argv[2]) != 0) {
        std::cerr << argv[2] << ": cannot write: " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}
