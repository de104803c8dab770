// Vitest set-up shared by every page test.
import { afterEach, vi } from 'vitest';
import { cleanup } from '@testing-library/react';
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
