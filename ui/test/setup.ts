// Vitest set-up shared by every page test.
import { afterAll, afterEach, vi } from 'vitest';
import { cleanup } from '@testing-library/react';
import { flushPlatform } from './fakePlatform';
// The linear-time regex engine, as it is once its chunk has loaded.
import '../data/filters/linearRegexReady';

// Every page test runs against the in-memory native host.
vi.mock('../core/platformService', async () => {
  const { fakePlatform } = await import('./fakePlatform');
  return { platformService: fakePlatform };
});

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  cleanup();
});

// A store created late in a file (by a lazily loaded view) may still be
// loading when the file's last test ends; the file lets the in-memory host
// answer it first, so the answer never lands after the page's window is gone.
afterAll(async () => {
  if (vi.isFakeTimers()) vi.useRealTimers();
  await flushPlatform();
});
