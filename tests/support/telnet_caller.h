// SPDX-License-Identifier: MIT
// A telnet caller of the tests' own on a connected socket: what the door or
// the board sent, with the telnet commands taken out and kept, and the text
// without its colour and cursor sequences; and the shop's purchase by it.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace support {

class TelnetCaller {
 public:
  explicit TelnetCaller(int fd) : fd_(fd) {}
  ~TelnetCaller() { HangUp(); }

  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  void HangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Reads until the text shows what is looked for after the last thing found.
  bool WaitFor(const std::string& what, int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      std::size_t at = text_.find(what, seen_);
      if (at != std::string::npos) {
        seen_ = at + what.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      for (ssize_t i = 0; i < n; ++i) Take(static_cast<unsigned char>(buf[i]));
    }
  }
  const std::string& Text() const { return text_; }
  const std::vector<std::string>& Commands() const { return commands_; }

 private:
  static constexpr unsigned char kIac = 255, kSb = 250, kSe = 240;

  void Take(unsigned char b) {
    if (!command_.empty()) {
      command_.push_back(static_cast<char>(b));
      const auto verb = static_cast<unsigned char>(command_[1]);
      if (command_.size() == 2 && b == kIac) {
        command_.clear();
        Text(b);
      } else if (command_.size() == 2 && b < kSb) {
        commands_.push_back(command_);
        command_.clear();
      } else if (verb == kSb) {
        if (command_.size() > 3 && static_cast<unsigned char>(command_[command_.size() - 2]) == kIac && b == kSe) {
          commands_.push_back(command_);
          command_.clear();
        }
      } else if (command_.size() == 3) {
        commands_.push_back(command_);
        command_.clear();
      }
      return;
    }
    if (b == kIac) {
      command_.push_back(static_cast<char>(b));
      return;
    }
    Text(b);
  }
  void Text(unsigned char b) {
    if (escape_ == 1) {
      escape_ = b == '[' ? 2 : 0;
      return;
    }
    if (escape_ == 2) {
      if (b >= 0x40 && b <= 0x7E) escape_ = 0;
      return;
    }
    if (b == 27) {
      escape_ = 1;
      return;
    }
    text_.push_back(static_cast<char>(b));
  }

  int fd_;
  std::string command_;
  std::vector<std::string> commands_;
  std::string text_;
  std::size_t seen_ = 0;
  int escape_ = 0;
};

// The shop's visit by telnet, from "Shall you enter?" (already seen) to the
// menu after buying the Angry Hampster; Enter goes as telnet sends it.
inline void EnterAndBuyHampster(TelnetCaller& caller, const std::string& more = std::string("\r\0", 2)) {
  caller.Send("y");
  ASSERT_TRUE(caller.WaitFor("<MORE>")) << caller.Text();
  caller.Send(more);
  ASSERT_TRUE(caller.WaitFor("What do you wish to do?")) << caller.Text();
  caller.Send("b");
  ASSERT_TRUE(caller.WaitFor("What do you wish to buy?")) << caller.Text();
  caller.Send("a");
  ASSERT_TRUE(caller.WaitFor("Buy the Angry Hampster?")) << caller.Text();
  caller.Send("y");
  ASSERT_TRUE(caller.WaitFor("Thank you! I know you'll be so happy")) << caller.Text();
  caller.Send(" ");
  ASSERT_TRUE(caller.WaitFor("What do you wish to do?")) << caller.Text();
}

}  // namespace support
