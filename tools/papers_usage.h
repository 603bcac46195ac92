#ifndef PAPERS_USAGE_H_
#define PAPERS_USAGE_H_

#include <string_view>

// The usage text of varneth-papers, shared by the program and by the print
// program it hands its print command to, so that both say the same.
inline constexpr std::string_view kPapersUsage =
    "用法: varneth-papers list 用户名\n"
    "      varneth-papers check 用户名 题目\n"
    "      varneth-papers index 用户名\n"
    "      varneth-papers answers 用户名 [试卷]\n"
    "      varneth-papers print 用户名 [试卷] [--key] [-o 文件]\n"
    "      varneth-papers compose 用户名 方案 [--versions N] [--seed S] "
    "[--allow-repeats]\n"
    "      varneth-papers recipes\n"
    "      varneth-papers -h | --help | --version\n"
    "读取当前目录下 exams 中该教师已保存的试卷；只有 print 与 compose "
    "写文件。\n"
    "  list   按读取顺序每行列出一道已保存的题目。\n"
    "  check  若某道已保存的题目包含该题目或被其包含，输出“已存在”，"
    "退出状态 0；否则输出“不存在”，退出状态 1。\n"
    "  index  每份试卷一行，由旧到新：时间戳、学段、题目数量，以制表符分隔。\n"
    "  answers  按题号列出试卷中每道题的答案；试卷写作时间戳"
    "（如 20261222_024024，可带 .txt），省略时为最新的一份。\n"
    "  print  把一份试卷排版为可打印的 A4 PDF，试卷的写法同上；--key "
    "打印参考答案；"
    "默认写到试卷旁的 exams/<目录>/<时间戳>.pdf 或 <时间戳>-key.pdf "
    "并输出其路径，"
    "-o 文件 写到该文件，-o - 写到标准输出。\n"
    "  compose  按组卷方案（内置方案的名称或 .toml 文件）出题，存为该教师的"
    "新试卷并逐行输出其路径；--versions N 出 A 起的 N 个版本（至多 4 个），"
    "版本之间没有相同的题；--seed S 用给定的种子重出同样的试卷；"
    "--allow-repeats 允许与已保存的试卷重复。\n"
    "  recipes  每个内置方案一行：名称、学段、题目数量、练习内容，"
    "以制表符分隔。\n"
    "index、answers 与 print 找不到试卷时退出状态为 1，compose "
    "找不到账户或新题不够时也为 1。\n"
    "用法或方案错误时退出状态为 2，无法写入输出或试卷时为 3。\n";

#endif  // PAPERS_USAGE_H_
