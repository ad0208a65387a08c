#include "app/command_line.h"

#include "resources/version.h"

namespace zorplin {

Request CommandLineRequest(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help") return Request::Usage;
    if (args[i] == "--version") return Request::Version;
  }
  return Request::Run;
}

std::string UsageText(const std::string& userSettingsFile) {
  return "使い方: zorplin [/? | -? | --help | --version]\n"
         "\n"
         "画面に「OK」ボタンを表示します。押すたびにボタンが増えます。\n"
         "\n"
         "  /?, -?     バージョン情報とコマンドラインのヘルプを表示して起動します\n"
         "  --help     この説明を表示して終了します\n"
         "  --version  バージョンを表示して終了します\n"
         "  その他の引数は無視します。\n"
         "\n"
         "設定ファイル zorplin.ini (コードページ 932) の置き場所:\n"
         "  インストールしたプログラム:\n"
         "    " +
         userSettingsFile +
         "\n"
         "  それ以外 (ビルドフォルダ、展開した ZIP、コピーした実行ファイル):\n"
         "    実行ファイルと同じフォルダ\n";
}

std::string VersionText() { return "Zorplin " ZORPLIN_VERSION "\n"; }

}  // namespace zorplin
