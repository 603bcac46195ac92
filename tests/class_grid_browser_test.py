#!/usr/bin/python3
"""Browser test of the marks grid of varneth-web in a real headless Chromium.

A teacher makes a class by pasting a roster (one name is markup), composes
a set for it, and marks it on the grid with the keyboard alone: a key for
wrong, another for blank, the arrow keys between cells, the absent box of
a pupil. Each mark is saved as it is typed; a reload shows them all, the
name with markup as text. Screenshots of the grid on a desktop and on a
phone go to $VARNETH_SCREENSHOTS_DIR when set (the README's pictures),
else to the scratch directory.

Usage: class_grid_browser_test.py VARNETH_WEB VARNETH_ACCOUNTS
Exit 0 passed, 1 failed, 77 skipped (no Chromium, driver or selenium).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

PASSWORD = "browser-test-1"
USER = "王老师1"
CLASS = "三年级2班"
ROSTER = "学号,姓名\n1,王一\n2,<img src=x>李二\n3,赵三\n4,钱四\n"


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def start_server(web, work, env):
    log = open(os.path.join(work, "server.log"), "w")
    server = subprocess.Popen([web, "--listen", "127.0.0.1:0"], cwd=work,
                              env=env, stdout=subprocess.PIPE, stderr=log,
                              text=True)
    line = server.stdout.readline()
    match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
    if not match:
        server.kill()
        fail("server did not start: " + line)
    return server, "http://127.0.0.1:" + match.group(1)


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    options.add_argument("--headless=new")
    options.add_argument("--window-size=1100,900")
    options.add_argument("--disable-gpu")
    options.add_argument("--disable-dev-shm-usage")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses root without
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def wait_for(driver, predicate, message, seconds=60):
    try:
        WebDriverWait(driver, seconds).until(predicate)
    except Exception:
        fail(message + " (at " + driver.current_url + ")")


def shoot(driver, shots, name, width):
    phone = width < 500
    metrics = {"width": width, "height": 700, "deviceScaleFactor": 1,
               "mobile": phone}
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    height = driver.execute_script(
        "return document.documentElement.scrollHeight")
    metrics["height"] = min(max(height, 500), 2400)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    driver.save_screenshot(os.path.join(shots, name))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def cell(driver, row, question):
    return driver.find_element(By.NAME, f"{row}.{question}")


def scores(driver):
    return [s.text for s in driver.find_elements(By.CSS_SELECTOR, "td.score")]


def run(driver, base, shots):
    driver.get(base + "/login")
    driver.find_element(By.NAME, "username").send_keys(USER)
    driver.find_element(By.NAME, "password").send_keys(PASSWORD)
    driver.find_element(By.CSS_SELECTOR, "form[action='/login'] button").click()
    wait_for(driver, lambda d: d.current_url == base + "/", "login failed")

    driver.get(base + "/classes")
    driver.find_element(By.ID, "class").send_keys(CLASS)
    driver.find_element(By.ID, "roster").send_keys(ROSTER)
    driver.find_element(By.CSS_SELECTOR,
                        "form[action='/classes'] button").click()
    # A name with "=" is refused whole, with the row; no markup of it
    # reaches the page.
    wait_for(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "p.error"),
             "a roster with '=' in a name was taken")
    check("<img" not in driver.page_source, "markup of a name on the page")
    roster = driver.find_element(By.ID, "roster")
    roster.clear()
    roster.send_keys(ROSTER.replace("<img src=x>", "<b>"))
    roster.find_element(By.XPATH, "./ancestor::form").submit()
    wait_for(driver, lambda d: "notice=" in d.current_url,
             "the roster was not saved")
    check("<b>李二" in driver.find_element(By.TAG_NAME, "main").text,
          "the name with markup is not shown as text")

    driver.find_element(By.CSS_SELECTOR,
                        "form input[value='compose']").find_element(
        By.XPATH, "./ancestor::form").submit()
    wait_for(driver, lambda d: re.search(r"/sets/S[\w-]+$", d.current_url),
             "composing for the class did not open the set", 120)
    check(len(driver.find_elements(By.CSS_SELECTOR, "tbody tr")) == 4,
          "the set does not list four papers")
    # The whole set's PDF, named by the recipe's title and the class.
    cookie = driver.get_cookie("varneth_session")
    link = driver.find_element(By.LINK_TEXT, "全套学生卷 PDF")
    request = urllib.request.Request(
        link.get_attribute("href"),
        headers={"Cookie": "varneth_session=" + cookie["value"]})
    with urllib.request.urlopen(request, timeout=120) as reply:
        check(reply.headers["Content-Type"] == "application/pdf",
              "the set's PDF is " + str(reply.headers["Content-Type"]))
        disposition = urllib.parse.unquote(
            reply.headers["Content-Disposition"])
        check(disposition.endswith("-" + CLASS + ".pdf"),
              "the set's PDF is named " + disposition)
        check(reply.read(5) == b"%PDF-", "the set's PDF is no PDF")
    driver.find_element(By.LINK_TEXT, "录入成绩").click()
    wait_for(driver, lambda d: d.current_url.endswith("/marks"),
             "no marks grid")
    marks_url = driver.current_url

    # Keyboard only: x wrong (and on to the next cell), b blank, arrows.
    first = cell(driver, 0, 1)
    first.click()
    first.send_keys("x")
    check(driver.switch_to.active_element == cell(driver, 0, 2),
          "x did not move on to the next cell")
    driver.switch_to.active_element.send_keys("b")
    driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
    check(driver.switch_to.active_element == cell(driver, 1, 3),
          "the down arrow did not move to the next pupil")
    driver.switch_to.active_element.send_keys("x")
    driver.switch_to.active_element.send_keys(Keys.ARROW_LEFT, Keys.ARROW_LEFT)
    check(driver.switch_to.active_element == cell(driver, 1, 2),
          "the left arrow did not move back")
    driver.switch_to.active_element.send_keys("q")  # no mark: ignored
    check(cell(driver, 1, 2).get_attribute("value") == "", "q was taken")
    driver.find_element(By.NAME, "3.a").click()
    wait_for(driver, lambda d: scores(d)[3] == "缺考" and
             "/" in scores(d)[0] and "/" in scores(d)[1] and
             not d.find_elements(By.CSS_SELECTOR, "tr.saving"),
             "the saves were not acknowledged")
    shoot(driver, shots, "web-marks.png", 1100)
    shoot(driver, shots, "web-marks-phone.png", 390)

    driver.get(marks_url)
    expected = {(0, 1): "x", (0, 2): "b", (0, 3): "", (1, 2): "",
                (1, 3): "x", (2, 1): ""}
    for (row, question), value in expected.items():
        check(cell(driver, row, question).get_attribute("value") == value,
              f"after a reload row {row} question {question} is not "
              f"'{value}'")
    check(driver.find_element(By.NAME, "3.a").is_selected(),
          "the absent pupil is not absent after a reload")

    driver.find_element(By.LINK_TEXT, "错题统计").click()
    wait_for(driver, lambda d: d.current_url.endswith("/stats"),
             "no statistics page")
    check(driver.find_elements(By.CSS_SELECTOR, "table.bars meter"),
          "no bar per section")
    check("已录入 3/4 人" in driver.page_source, "not three pupils marked")
    shoot(driver, shots, "web-stats.png", 1100)

    # 生成巩固练习 composes the follow-up paper and opens it.
    driver.find_element(By.XPATH, "//button[text()='生成巩固练习']").click()
    wait_for(driver, lambda d: re.search(r"/papers/\d{8}_\d{6}$", d.current_url),
             "the follow-up paper was not opened", 120)
    check(driver.find_elements(By.CSS_SELECTOR, "li.question"),
          "the follow-up paper shows no question")


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    web, accounts_tool = sys.argv[1:]
    if not (shutil.which("chromium") and shutil.which("chromedriver")):
        print("skipped: chromium or chromium-driver is not installed")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="varneth-grid-")
    shots = os.environ.get("VARNETH_SCREENSHOTS_DIR") or work
    server = None
    driver = None
    try:
        env = dict(os.environ,
                   VARNETH_ACCOUNTS=os.path.join(work, "accounts.conf"))
        env.pop("VARNETH_DATABASE", None)
        subprocess.run([accounts_tool, "add", USER, "小学"],
                       input=PASSWORD + "\n", text=True, env=env, cwd=work,
                       check=True, stdout=subprocess.DEVNULL)
        server, base = start_server(web, work, env)
        driver = browser()
        driver.set_page_load_timeout(120)
        run(driver, base, shots)
        print("passed: roster, set, keyboard marks saved as typed, reload, "
              "statistics, follow-up")
    finally:
        if driver:
            driver.quit()
        if server:
            server.terminate()
            server.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
