#!/usr/bin/python3
"""Browser test of varneth-web in a real headless Chromium.

A teacher logs in, has a recipe refused (its message at the top of the
first screen, linking to its field, the form no wider than a desktop's or a
phone's screen), composes a paper from a built-in recipe of their level
(where this build can compose; else opens a paper saved at the console),
sees its questions in school notation with the answers on request, opens
its PDFs and its Word file, and logs out. Screenshots of the login, recipe,
compose, papers and paper pages (on a desktop, and on a phone) go to
$VARNETH_SCREENSHOTS_DIR when set (the README's pictures), else to the
scratch directory.

Usage: web_browser_test.py VARNETH_WEB VARNETH_ACCOUNTS VARNETH
Exit 0 passed, 1 failed, 77 skipped (no Chromium, driver or selenium).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.request

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

PASSWORD = "browser-test-1"
USER = "李四1"


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def prepare(work, accounts_tool, console):
    """An account of 李四1 and one junior paper saved at the console."""
    env = dict(os.environ, VARNETH_ACCOUNTS=os.path.join(work, "accounts.conf"))
    subprocess.run([accounts_tool, "add", USER, "初中"], input=PASSWORD + "\n",
                   text=True, env=env, cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([console], input=f"{USER} {PASSWORD}\n12\n-1\nquit\n",
                   text=True, env=env, cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    return env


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
    options.add_argument("--window-size=900,1100")
    options.add_argument("--disable-gpu")
    options.add_argument("--disable-dev-shm-usage")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses root without
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def wait_for(driver, predicate, message, seconds=30):
    """Waits until predicate(driver) holds, as after a form's redirect."""
    try:
        WebDriverWait(driver, seconds).until(predicate)
    except Exception:
        fail(message + " (at " + driver.current_url + ")")


def shoot(driver, shots, name, width=900):
    """The whole page (up to 2400 pixels high) at `width` CSS pixels; below
    500 as a phone shows it (its viewport, its touch)."""
    phone = width < 500
    metrics = {"width": width, "height": 800, "deviceScaleFactor": 1,
               "mobile": phone}
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    height = driver.execute_script(
        "return document.documentElement.scrollHeight")
    metrics["height"] = min(max(height, 600 if phone else 500), 2400)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    driver.save_screenshot(os.path.join(shots, name))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def set_width(driver, width):
    """The viewport `width` CSS pixels wide and 800 high; below 500 as a
    phone shows it."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": 800,
                            "deviceScaleFactor": 1, "mobile": width < 500})


def not_wider_than_screen(driver, width, shot, shots):
    """Whether the page at `width` fits its width (no horizontal scrolling);
    a screenshot named `shot` of it goes to `shots` when given."""
    set_width(driver, width)
    # Against the width set: a phone zooms out to show a wider page whole,
    # which widens its window.innerWidth with it.
    overflow = driver.execute_script(
        "return document.documentElement.scrollWidth") - width
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    if shots:
        shoot(driver, shots, shot, width)
    return overflow <= 0


# How many lines the text of an element takes.
LINES = """
const range = document.createRange();
range.selectNodeContents(arguments[0]);
const tops = new Set();
for (const r of range.getClientRects()) { if (r.width > 0) tops.add(Math.round(r.top)); }
return tops.size;
"""


def check_recipe_form(driver, base, shots):
    """A refused recipe at a desktop's and a phone's width: its message is
    in the first screen, at the top, linking to its field, which carries it
    too; nothing is wider than the screen; no label or level breaks over
    two lines (学段 as 小 / 学)."""
    driver.get(base + "/recipes")
    if not driver.find_elements(By.CSS_SELECTOR, "form.recipe"):
        return  # this build cannot compose
    driver.find_element(By.NAME, "title").send_keys("浏览器里的方案")
    driver.find_element(By.NAME, "s1_count").send_keys("5")
    driver.find_element(By.NAME, "s1_add").click()
    driver.find_element(By.NAME, "s1_operand_min").send_keys("50")
    driver.find_element(By.NAME, "s1_operand_max").send_keys("20")
    driver.find_element(By.CSS_SELECTOR, "button[name=save]").click()
    wait_for(driver, lambda d: d.find_elements(By.ID, "page-error"),
             "a refused recipe shows no message at the top")
    link = driver.find_elements(By.CSS_SELECTOR,
                                "#page-error a[href='#s1_operand']")
    check(link and "运算数范围" in link[0].text,
          "the message does not link to its field by its label")
    beside = driver.find_elements(
        By.XPATH, "//input[@id='s1_operand']/ancestor::div[@class='field']"
                  "//span[@class='field-error']")
    check(beside and "运算数范围" in beside[0].text,
          "the field does not carry its message")
    for width, shot in ((1280, "web-recipe-error.png"),
                        (390, "web-recipe-error-phone.png")):
        set_width(driver, width)
        driver.execute_script("window.scrollTo(0, 0)")
        top, bottom, height = driver.execute_script(
            "const r = document.getElementById('page-error')"
            ".getBoundingClientRect();"
            "return [r.top, r.bottom, window.innerHeight];")
        check(0 <= top and bottom <= height,
              f"the message is not in the first screen at {width} px: "
              f"{top}..{bottom} of {height}")
        for element in driver.find_elements(
                By.CSS_SELECTOR, "label[for=level], .builtins .meta, "
                                 ".field > label"):
            check(driver.execute_script(LINES, element) <= 1,
                  f"'{element.text}' breaks over lines at {width} px")
        check(not_wider_than_screen(driver, width, shot, shots),
              f"the recipe form is wider than the screen at {width} px")


def compose_if_possible(driver, base, shots):
    """Composes from a junior recipe (the teacher is a junior one); None
    where this build cannot compose, else whether the recipe was junior."""
    driver.get(base + "/compose")
    forms = driver.find_elements(By.CSS_SELECTOR, "form[action='/compose']")
    if not forms:
        return None
    # The teacher's own level comes first.
    groups = driver.find_elements(By.CSS_SELECTOR, "#recipe optgroup")
    check(groups, "the recipes are not grouped by level")
    junior = groups[0].get_attribute("label") == "初中"
    groups[0].find_element(By.TAG_NAME, "option").click()
    check(not_wider_than_screen(driver, 390, "web-compose-phone.png", shots),
          "the compose form is wider than a phone")
    driver.find_element(By.CSS_SELECTOR,
                        "form[action='/compose'] button[type=submit]").click()
    wait_for(driver, lambda d: "/papers/" in d.current_url,
             "compose did not open the paper")
    return junior


def run(driver, base, shots):
    driver.get(base + "/")
    check(driver.current_url.endswith("/login"), "not sent to the login page")
    shoot(driver, shots, "web-login.png", 390)
    driver.find_element(By.NAME, "username").send_keys(USER)
    driver.find_element(By.NAME, "password").send_keys(PASSWORD)
    driver.find_element(By.CSS_SELECTOR, "form[action='/login'] button").click()
    wait_for(driver, lambda d: d.current_url == base + "/",
             "login did not lead home")
    check("我的试卷" in driver.page_source, "no papers page")

    check_recipe_form(driver, base, shots)
    composed = compose_if_possible(driver, base, shots)
    driver.get(base + "/")
    shoot(driver, shots, "web-papers.png")
    shoot(driver, shots, "web-papers-phone.png", 390)
    links = driver.find_elements(By.CSS_SELECTOR, "a.paper-title")
    check(links, "no paper listed")
    links[0].click()
    wait_for(driver, lambda d: re.search(r"/papers/\d{8}_\d{6}$", d.current_url),
             "paper page not opened")
    questions = driver.find_elements(By.CSS_SELECTOR, "li.question")
    check(len(questions) >= 10, "too few questions shown")
    text = " ".join(q.text for q in questions)
    check("*" not in text and "sqrt" not in text and "^" not in text,
          "programmer notation on the page: " + text)
    check(re.search("[×÷+−]", text), "no operators in school notation")
    if composed is not False:
        # A junior paper has roots or squares, set as such.
        marks = driver.find_elements(By.CSS_SELECTOR, ".radicand, sup")
        check(marks, "no root bar or raised square")
        if driver.find_elements(By.CSS_SELECTOR, ".radicand"):
            bar = driver.find_element(By.CSS_SELECTOR, ".radicand")
            check(bar.value_of_css_property("border-top-style") == "solid",
                  "the root has no bar")
    driver.find_element(By.LINK_TEXT, "显示答案").click()
    wait_for(driver, lambda d: "answers=1" in d.current_url, "no answers shown")
    answers = driver.find_elements(By.CSS_SELECTOR, ".answer")
    check(len(answers) == len(questions), "not every question has its answer")
    check(all(re.search(r"答案：\S", a.text) for a in answers),
          "an answer is empty: " + " | ".join(a.text for a in answers))
    shoot(driver, shots, "web-paper.png")
    shoot(driver, shots, "web-paper-phone.png", 390)
    if composed is not None:
        check(driver.find_elements(By.CSS_SELECTOR, "section h2"),
              "the composed paper shows no section heading")

    cookie = driver.get_cookie("varneth_session")
    check(cookie and cookie.get("httpOnly"), "session cookie not HttpOnly")
    downloads = [("学生卷 PDF", "application/pdf", b"%PDF-"),
                 ("教师版 PDF", "application/pdf", b"%PDF-"),
                 ("Word 文件", "application/vnd.openxmlformats-officedocument."
                  "wordprocessingml.document", b"PK\x03\x04")]
    for label, content_type, magic in downloads:
        links = driver.find_elements(By.LINK_TEXT, label)
        check(links, "no link " + label)
        request = urllib.request.Request(
            links[0].get_attribute("href"),
            headers={"Cookie": "varneth_session=" + cookie["value"]})
        with urllib.request.urlopen(request, timeout=60) as reply:
            check(reply.headers["Content-Type"] == content_type,
                  label + " gives " + str(reply.headers["Content-Type"]))
            check(reply.read(len(magic)) == magic, label + " gives no file")

    driver.find_element(By.CSS_SELECTOR, "form.logout button").click()
    wait_for(driver, lambda d: d.current_url.endswith("/login"),
             "logout did not lead to login")
    driver.get(base + "/")
    check(driver.current_url.endswith("/login"), "still logged in after logout")


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    web, accounts_tool, console = sys.argv[1:]
    if not (shutil.which("chromium") and shutil.which("chromedriver")):
        print("skipped: chromium or chromium-driver is not installed")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="varneth-browser-")
    shots = os.environ.get("VARNETH_SCREENSHOTS_DIR") or work
    server = None
    driver = None
    try:
        env = prepare(work, accounts_tool, console)
        server, base = start_server(web, work, env)
        driver = browser()
        driver.set_page_load_timeout(60)
        run(driver, base, shots)
        print("passed: login, the recipe form's message and width, papers, "
              "paper in school notation, answers, downloads, logout")
    finally:
        if driver:
            driver.quit()
        if server:
            server.terminate()
            server.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
