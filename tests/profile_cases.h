#pragma once
// How the Win32 profile functions read and write INI files, case by case, as
// Wine's kernel32 shows them under code page 932 (tests/wine_profile_test.cpp
// checks every case against Wine where it is installed). Files are bytes in
// code page 932: "\x83\x41" is "ア", "\x83\x61" is "ヂ".
#include <optional>
#include <string>
#include <vector>

namespace zorplin::testing {

using namespace std::string_literals;

struct ReadCase {
  const char* what;
  std::string file;
  std::string section;
  std::string key;
  std::optional<std::string> want;  // nullopt: the default comes back
  // The file holds a pair of bytes that is no character: the system hands on
  // a replacement character for it, where ours keeps the bytes.
  bool invalidPair = false;
};

inline const std::vector<ReadCase>& ReadCases() {
  static const std::vector<ReadCase> cases{
      {"plain", "[S]\r\nK=v\r\n", "S", "K", "v"},
      {"blanks around the value", "[S]\r\nK= v \r\n", "S", "K", "v"},
      {"tabs around the value", "[S]\r\nK=\t v\t\r\n", "S", "K", "v"},
      {"VT, FF and ^Z are blanks too", "[S]\r\nK=\x0bv\x0c\x1a\r\n", "S", "K", "v"},
      {"other control bytes are not", "[S]\r\nK=\x01v\x1f\r\n", "S", "K", "\x01v\x1f"},
      {"blanks around the name", "[S]\r\n  K\t =v\r\n", "S", "K", "v"},
      {"blanks around the equals sign", "[S]\r\nK = v = w \r\n", "S", "K", "v = w"},
      {"the first equals sign splits", "[S]\r\nK=a=b\r\n", "S", "K", "a=b"},
      {"an ideographic space is no blank", "[S]\r\nK=\x81\x40v\x81\x40\r\n", "S", "K", "\x81\x40v\x81\x40"},
      {"a name followed by an ideographic space", "[S]\r\nK\x81\x40=1\r\n", "S", "K", std::nullopt},
      {"double quotes", "[S]\r\nK=\"v\"\r\n", "S", "K", "v"},
      {"single quotes", "[S]\r\nK='v'\r\n", "S", "K", "v"},
      {"quotes keep the blanks inside", "[S]\r\nK= \" v \" \r\n", "S", "K", " v "},
      {"only one pair of quotes goes", "[S]\r\nK=\"\"v\"\"\r\n", "S", "K", "\"v\""},
      {"quotes that do not match stay", "[S]\r\nK=\"v'\r\n", "S", "K", "\"v'"},
      {"a lone quote stays", "[S]\r\nK=\"\r\n", "S", "K", "\""},
      {"empty quotes", "[S]\r\nK=''\r\n", "S", "K", ""},
      {"a quote inside other quotes", "[S]\r\nK='\"'\r\n", "S", "K", "\""},
      {"a quote that is the second byte of a character", "[S]\r\nK=\"a\x83\"\r\n", "S", "K", "\"a\x83\"", true},
      {"an empty value", "[S]\r\nK=\r\n", "S", "K", ""},
      {"a value of blanks", "[S]\r\nK= \t\x1a\r\n", "S", "K", ""},
      {"a line without an equals sign", "[S]\r\nK\r\n", "S", "K", std::nullopt},
      {"a duplicate key: the first wins", "[S]\r\nK=1\r\nK=2\r\n", "S", "K", "1"},
      {"a duplicate section: the first wins", "[S]\r\nK=1\r\n[S]\r\nK=2\r\n", "S", "K", "1"},
      {"a key only in a later duplicate section", "[S]\r\nA=1\r\n[S]\r\nK=2\r\n", "S", "K", std::nullopt},
      {"keys before the first section belong to none", "K=0\r\n[S]\r\n", "S", "K", std::nullopt},
      {"a comment line", "[S]\r\n;K=1\r\nK=2\r\n", "S", "K", "2"},
      {"a comment line is a key named with its semicolon", "[S]\r\n;K=1\r\n", "S", ";K", "1"},
      {"no comments after a value", "[S]\r\nK=v ;c\r\n", "S", "K", "v ;c"},
      {"a commented section header", ";[S]\r\nK=1\r\n", "S", "K", std::nullopt},
      {"blanks inside the brackets", "[ S ]\r\nK=1\r\n", "S", "K", "1"},
      {"blanks around the header", "  [S]  \r\nK=1\r\n", "S", "K", "1"},
      {"text after the brackets", "[S] ;c\r\nK=1\r\n", "S", "K", "1"},
      {"a second ']': the name runs to the last", "[S]x]\r\nK=1\r\n", "S]x", "K", "1"},
      {"a second ']': the first part is no name", "[S]x]\r\nK=1\r\n", "S", "K", std::nullopt},
      {"a header without ']'", "[S\r\nK=1\r\n", "S", "K", std::nullopt},
      {"a header without ']' is a key line", "[S]\r\n[X=1\r\n", "S", "[X", "1"},
      {"a '#' line is a key line too", "[S]\r\n#K=1\r\n", "S", "#K", "1"},
      {"a ']' that is the second byte of a character", "[\x83]x\r\nK=1\r\n", "\x83]x", "K", std::nullopt},
      {"a section named with that character", "[\x83]]\r\nK=1\r\n", "\x83]", "K", "1"},
      {"an empty section", "[S]\r\n[T]\r\nK=v\r\n", "S", "K", std::nullopt},
      {"LF line ends", "[S]\nK=1\n", "S", "K", "1"},
      {"CR line ends", "[S]\rK=1\rJ=2\r", "S", "J", "2"},
      {"blank lines of CRs", "[S]\r\rJ=2\r\r", "S", "J", "2"},
      {"mixed line ends", "[S]\nA=1\r\nB=2\rK=3", "S", "K", "3"},
      {"the last line without a line break", "[S]\r\nK=1", "S", "K", "1"},
      {"a lead byte takes the line break with it", "[S]\nK=\x83\nJ=2\n", "S", "J", std::nullopt},
      {"a lead byte before CR LF takes only the CR", "[S]\r\nK=\x83\r\nJ=2\r\n", "S", "J", "2"},
      {"a NUL ends a value", "[S]\nK=v\0w\nJ=2\n"s, "S", "K", "v"},
      {"a NUL ends a name", "[S]\nK\0X=v\n"s, "S", "K", "v"},
      {"a NUL leaves the lines alone", "[S]\nK=v\0w]\n[T]\nJ=2\n"s, "T", "J", "2"},
      {"names ignore ASCII case", "[s]\r\nkey=1\r\n", "S", "KEY", "1"},
      {"the query's case does not matter either", "[S]\r\nKEY=1\r\n", "s", "key", "1"},
      {"blanks around the query names", "[S]\r\nK=v\r\n", " S ", " K ", "v"},
      {"ア and ヂ are different keys", "[S]\r\n\x83\x41=1\r\n", "S", "\x83\x61", std::nullopt},
      {"ア is ア", "[S]\r\n\x83\x41=1\r\n", "S", "\x83\x41", "1"},
      {"full-width letters do not fold", "[S]\r\n\x82\x60=1\r\n", "S", "\x82\x81", std::nullopt},
      {"a half-width katakana name", "[S]\r\n\xb1=1\r\n", "S", "\xb1", "1"},
      {"a section name in katakana ignores no case", "[\x83\x41]\r\nK=1\r\n", "\x83\x61", "K", std::nullopt},
      {"a file with the UTF-8 byte order mark is UTF-8", "\xef\xbb\xbf[S]\r\nK=\xe3\x82\xa2\r\n", "S", "K", "\x83\x41"},
      {"a file with the UTF-16LE byte order mark is UTF-16",
       std::string("\xff\xfe[\0S\0]\0\r\0\n\0K\0=\0\xa2\x30\r\0\n\0", 22), "S", "K", "\x83\x41"},
      {"a file with the UTF-16BE byte order mark is UTF-16",
       std::string("\xfe\xff\0[\0S\0]\0\r\0\n\0K\0=\x30\xa2\0\r\0\n", 22), "S", "K", "\x83\x41"},
      {"bytes that start no character", "[S]\r\nK=\x80\xa0\xfd\xfe\xff\r\n", "S", "K", "\x80\xa0\xfd\xfe\xff"},
      {"2047 bytes come back whole", "[S]\r\nK=" + std::string(2047, 'a') + "\r\n", "S", "K", std::string(2047, 'a')},
      {"a longer value is cut to 2047 bytes", "[S]\r\nK=" + std::string(3000, 'a') + "\r\n", "S", "K",
       std::string(2047, 'a')},
      {"the cut never splits a character", "[S]\r\nK=" + std::string(2046, 'a') + "\x83\x41\r\n", "S", "K",
       std::string(2046, 'a')},
      {"a character that just fits", "[S]\r\nK=" + std::string(2045, 'a') + "\x83\x41\r\n", "S", "K",
       std::string(2045, 'a') + "\x83\x41"},
      {"only double-byte characters",
       "[S]\r\nK=" +
           [] {
             std::string s;
             for (int i = 0; i < 1500; ++i) s += "\x83\x41";
             return s;
           }() +
           "\r\n",
       "S", "K",
       [] {
         std::string s;
         for (int i = 0; i < 1023; ++i) s += "\x83\x41";
         return s;
       }()},
      {"quotes go before the cut", "[S]\r\nK=\"" + std::string(2046, 'a') + "\"\r\n", "S", "K", std::string(2046, 'a')},
  };
  return cases;
}

struct WriteCase {
  const char* what;
  std::optional<std::string> file;  // nullopt: there is no file yet
  std::string section;
  std::string key;
  std::string value;
  std::string want;  // the file afterwards; Wine keeps the same lines, rebuilt
};

inline const std::vector<WriteCase>& WriteCases() {
  static const std::vector<WriteCase> cases{
      {"a new file", std::nullopt, "S", "K", "v", "[S]\r\nK=v\r\n"},
      {"an empty file", "", "S", "K", "v", "[S]\r\nK=v\r\n"},
      {"a new key goes after the section's last line", "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n", "S", "K", "v",
       "[S]\r\nA=1\r\nK=v\r\n\r\n[T]\r\nB=2\r\n"},
      {"a new section goes to the end", "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n", "U", "K", "v",
       "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n[U]\r\nK=v\r\n"},
      {"a key is replaced where it stands, spelt as in the file", "[S]\r\n  K = old \r\nZ=1\r\n", "S", "k", "new",
       "[S]\r\nK=new\r\nZ=1\r\n"},
      {"a line without an equals sign is the key's line", "[S]\r\nK\r\n", "S", "K", "v", "[S]\r\nK=v\r\n"},
      {"the first of two keys", "[S]\r\nK=1\r\nK=2\r\n", "S", "K", "v", "[S]\r\nK=v\r\nK=2\r\n"},
      {"the first of two sections", "[S]\r\nA=1\r\n[S]\r\nK=2\r\n", "S", "K", "v",
       "[S]\r\nA=1\r\nK=v\r\n[S]\r\nK=2\r\n"},
      {"comments stay; a new key follows them", "; c\r\n[S]\r\nA = 1\r\n;x\r\n", "S", "K", "v",
       "; c\r\n[S]\r\nA = 1\r\n;x\r\nK=v\r\n"},
      {"LF line ends", "[S]\nA=1\n", "S", "K", "v", "[S]\nA=1\nK=v\n"},
      {"CR line ends", "[S]\rA=1\r", "S", "K", "v", "[S]\rA=1\rK=v\r"},
      {"the last line without a line break", "[S]\r\nA=1", "S", "K", "v", "[S]\r\nA=1\r\nK=v\r\n"},
      {"a new section after a last line without a line break", "[S]\nA=1", "T", "K", "v", "[S]\nA=1\n[T]\nK=v\n"},
      {"blanks at the start of the value go", "[S]\r\nA=1\r\n", "S", "K", " v ", "[S]\r\nA=1\r\nK=v \r\n"},
      {"a value of blanks is written empty", "[S]\r\nA=1\r\n", "S", "K", " \t ", "[S]\r\nA=1\r\nK=\r\n"},
      {"quotes are written as they are", "[S]\r\nA=1\r\n", "S", "K", "\"v\"", "[S]\r\nA=1\r\nK=\"v\"\r\n"},
      {"keys before the first section stay there", "K=0\r\n[S]\r\n", "S", "K", "v", "K=0\r\n[S]\r\nK=v\r\n"},
      {"a section header with blanks", "[ S ]\r\nK=1\r\n", "S", "K", "v", "[ S ]\r\nK=v\r\n"},
      {"a file with the UTF-16LE byte order mark stays UTF-16",
       std::string("\xff\xfe[\0S\0]\0\r\0\n\0A\0=\0\xa2\x30\r\0\n\0", 22), "S", "K", "\x83\x41",
       std::string("\xff\xfe[\0S\0]\0\r\0\n\0A\0=\0\xa2\x30\r\0\n\0K\0=\0\xa2\x30\r\0\n\0", 32)},
      {"a file with the UTF-8 byte order mark stays UTF-8", "\xef\xbb\xbf[S]\r\nA=\xe3\x82\xa2\r\n", "S", "K",
       "\x83\x41", "\xef\xbb\xbf[S]\r\nA=\xe3\x82\xa2\r\nK=\xe3\x82\xa2\r\n"},
      // The lead byte 98 takes the CR for its pair; the name ends at the NUL.
      {"a key line without '=' whose lead byte took the CR", "[S]\r\nK\0\x98\r\n"s, "S", "K", "v", "[S]\r\nK=v\r\n"},
      {"the same as the last line, with no line break", "[S]\nK\0\x8e"s, "S", "K", "v", "[S]\nK=v"},
      {"a value whose lead byte took the CR", "[S]\r\nK=\x98\r\nJ=2\r\n", "S", "K", "v", "[S]\r\nK=v\r\nJ=2\r\n"},
      {"a katakana key beside its look-alike", "[S]\r\n\x83\x41=1\r\n", "S", "\x83\x61", "2",
       "[S]\r\n\x83\x41=1\r\n\x83\x61=2\r\n"},
  };
  return cases;
}

}  // namespace zorplin::testing
