// Times taken in the page itself, without the round trips to the script that
// drives it: for the page's tests and bench/web_bench.mjs.

// Milliseconds from `start` (run in the page) until `done` holds there.
export function timeInPage(page, start, done) {
  return page.evaluate((startText, doneText) => new Promise((ok) => {
    const started = performance.now();
    const check = new Function(`return (${doneText})()`);
    const seen = () => {
      if (!check()) return false;
      observer.disconnect();
      ok(performance.now() - started);
      return true;
    };
    const observer = new MutationObserver(seen);
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    new Function(`return (${startText})()`)();
    seen();
  }), start.toString(), done.toString());
}

// Milliseconds from choosing the file at `path` in Open to its listing on
// screen.
export async function timeOpen(page, path) {
  const timing = page.evaluate(() => new Promise((ok) => {
    const status = document.querySelector('#open-status');
    status.textContent = '';
    let started = 0;
    document.querySelector('#open-input').addEventListener('change', () => { started = performance.now(); }, { once: true, capture: true });
    const observer = new MutationObserver(() => {
      if (/holds/.test(status.textContent) && document.querySelector('#rows tr[data-index]')) {
        observer.disconnect();
        ok(performance.now() - started);
      }
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });
  }));
  await (await page.$('#open-input')).uploadFile(path);
  return timing;
}

// The longest the page's thread was taken, in milliseconds, while `work`
// ran.
export async function longestTask(page, work) {
  await page.evaluate(() => {
    window.longest = 0;
    window.taskWatch = new PerformanceObserver((l) => {
      for (const e of l.getEntries()) window.longest = Math.max(window.longest, e.duration);
    });
    window.taskWatch.observe({ type: 'longtask' });
  });
  await work();
  await page.evaluate(() => new Promise((ok) => setTimeout(ok, 200)));
  return page.evaluate(() => {
    window.taskWatch.disconnect();
    return window.longest;
  });
}
