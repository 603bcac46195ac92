#!/usr/bin/python3
"""Browser test of varneth-web in a real headless Chromium.

A teacher logs in, composes a paper from a built-in recipe (where this
build can compose; else opens a paper saved at the console), sees its
questions in school notation with the answers on request, opens its PDFs
and its Word file, and logs out. Screenshots of the login, papers and paper
pages (on a desktop, and on a phone) go to $VARNETH_SCREENSHOTS_DIR when set
(the README's pictures), else to the scratch directory.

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


def compose_if_possible(driver, base):
    """Composes from a junior recipe (the teacher is a junior one); None
    where this build cannot compose, else whether the recipe was junior."""
    driver.get(base + "/compose")
    forms = driver.find_elements(By.CSS_SELECTOR, "form[action='/compose']")
    if not forms:
        return None
    junior = False
    for option in driver.find_elements(By.CSS_SELECTOR, "#recipe option"):
        if "初中" in option.text:
            option.click()
            junior = True
            break
    driver.find_element(By.CSS_SELECTOR, "form[action='/compose'] button").click()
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

    composed = compose_if_possible(driver, base)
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
        print("passed: login, papers, paper in school notation, answers, "
              "downloads, logout")
    finally:
        if driver:
            driver.quit()
        if server:
            server.terminate()
            server.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
