// What a test file starts once before its tests and ends after them: the
// fixture servers, and an app for files whose tests share one. Each comes as
// a stand-in that reaches what was started, so the tests use it as they
// would the thing itself; things end in the reverse order of their start.
import { after, before } from 'node:test';
import { launchApp, startFixture } from './harness.mjs';

const started = [];
let endingHooked = false;

function forFile(what, start, stop) {
  if (!endingHooked) {
    endingHooked = true;
    after(async () => {
      while (started.length > 0) await started.pop()();
    });
  }
  let held = null;
  before(async () => {
    held = await start();
    started.push(() => stop(held));
  });
  return new Proxy(
    {},
    {
      get(_, key) {
        if (held === null) throw new Error(`the file's ${what} is used before its tests have started`);
        const value = held[key];
        return typeof value === 'function' ? value.bind(held) : value;
      },
    },
  );
}

/** The fixture servers; with `updateBanner: false` the update feed offers nothing, so no banner covers the window's lower corner. */
export function fixtureForFile({ updateBanner = true } = {}) {
  return forFile(
    'fixture',
    async () => {
      const fixture = await startFixture();
      if (!updateBanner) await fixture.post('update', { mode: 'none' });
      return fixture;
    },
    (fixture) => fixture.stop(),
  );
}

/** One app for all the file's tests; with `testData` it is ready once the page's test hooks are. */
export function appForFile({ testData = false } = {}) {
  return forFile(
    'app',
    async () => {
      const app = await launchApp();
      if (testData) await app.session.waitFor('return !!window.__DW_TEST_DATA__');
      return app;
    },
    (app) => app.close(),
  );
}
