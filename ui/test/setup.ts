// Vitest set-up shared by every page test.
export {};
